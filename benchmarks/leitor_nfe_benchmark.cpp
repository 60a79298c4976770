// Reading time of the NF-e XML reader by number of items (not run by the
// tests): benchmark_leitor_nfe [rounds]
//
// Reads authorised 4.00 documents of 1, 100 and 990 items, each item with a
// product, a batch, ICMS, IPI, PIS, COFINS and additional information, and
// prints the best time of several rounds per size, with the time per item.
// The reading should grow linearly: the time per item stays flat from 100
// to 990 items.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "foundation/VIZuInicializacao.h"

namespace {

const std::string kChave = "35230912345678000190550010000000011000000010";

std::string Item(int n) {
  const std::string num = std::to_string(n);
  return "<det nItem=\"" + num + "\"><prod><cProd>P" + num +
         "</cProd><cEAN>7891234567895</cEAN><xProd>PRODUTO DE TESTE NUMERO " + num +
         "</xProd><NCM>84713012</NCM><CEST>2101600</CEST><indEscala>S</indEscala><CFOP>5102</CFOP>"
         "<uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>10.1234567890</vUnCom><vProd>20.25</vProd>"
         "<cEANTrib>7891234567895</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib>"
         "<vUnTrib>10.1234567890</vUnTrib><vDesc>0.50</vDesc><indTot>1</indTot><xPed>PED1</xPed>"
         "<nItemPed>" + num + "</nItemPed><rastro><nLote>L" + num +
         "</nLote><qLote>1.000</qLote><dFab>2023-01-01</dFab><dVal>2024-01-01</dVal></rastro></prod>"
         "<imposto><vTotTrib>5.00</vTotTrib><ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC>"
         "<vBC>20.25</vBC><pICMS>18.00</pICMS><vICMS>3.65</vICMS></ICMS00></ICMS>"
         "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>20.25</vBC><pIPI>10.00</pIPI>"
         "<vIPI>2.03</vIPI></IPITrib></IPI>"
         "<PIS><PISAliq><CST>01</CST><vBC>20.25</vBC><pPIS>1.65</pPIS><vPIS>0.33</vPIS></PISAliq></PIS>"
         "<COFINS><COFINSAliq><CST>01</CST><vBC>20.25</vBC><pCOFINS>7.60</pCOFINS>"
         "<vCOFINS>1.54</vCOFINS></COFINSAliq></COFINS></imposto>"
         "<infAdProd>Informacao adicional do item " + num + "</infAdProd></det>";
}

std::string Documento(int itens) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "<infNFe Id=\"NFe" + kChave + "\" versao=\"4.00\"><ide><cUF>35</cUF><cNF>00000001</cNF>"
      "<natOp>VENDA</natOp><mod>55</mod><serie>1</serie><nNF>1</nNF>"
      "<dhEmi>2023-09-16T10:20:30-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG>"
      "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
      "<indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi><verProc>VIZu</verProc></ide>"
      "<emit><CNPJ>12345678000190</CNPJ><xNome>EMITENTE</xNome><enderEmit><xLgr>RUA A</xLgr>"
      "<nro>1</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF>"
      "<CEP>01001000</CEP></enderEmit><IE>111222333444</IE><CRT>3</CRT></emit>"
      "<dest><CPF>12345678909</CPF><xNome>CLIENTE</xNome><enderDest><xLgr>RUA B</xLgr><nro>2</nro>"
      "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest>"
      "<indIEDest>9</indIEDest></dest>";
  xml.reserve(static_cast<std::size_t>(itens) * 1700 + 4000);
  for (int i = 1; i <= itens; ++i) xml += Item(i);
  xml +=
      "<total><ICMSTot><vBC>1.00</vBC><vProd>1.00</vProd><vNF>1.00</vNF></ICMSTot></total>"
      "<transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>1.00</vPag></detPag>"
      "</pag><infAdic><infCpl>Documento de medida</infCpl></infAdic></infNFe>"
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
      kChave +
      "\"><DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo>"
      "<SignatureValue>c2ln</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate>"
      "</X509Data></KeyInfo></Signature></NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
      "<chNFe>" + kChave + "</chNFe><dhRecbto>2023-09-16T10:21:00-03:00</dhRecbto>"
      "<nProt>135230000000001</nProt><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt>"
      "</protNFe></nfeProc>";
  return xml;
}

}  // namespace

int main(int argc, char** argv) {
  vizu::InicializarFundacao();
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  std::printf("%8s %10s %12s %14s\n", "itens", "bytes", "melhor (ms)", "por item (us)");
  for (int itens : {1, 100, 990}) {
    const std::string xml = Documento(itens);
    double melhor = 1e300;
    for (int r = 0; r < rodadas; ++r) {
      vizu::TNFe nfe;
      vizu::TNFeR leitor(nfe);
      leitor.Leitor.Arquivo = xml;
      const auto inicio = std::chrono::steady_clock::now();
      leitor.LerXml();
      const auto fim = std::chrono::steady_clock::now();
      melhor = std::min(melhor, std::chrono::duration<double, std::milli>(fim - inicio).count());
      if (nfe.Det.Count() != itens) {
        std::fprintf(stderr, "leitura errada: %d itens de %d\n", nfe.Det.Count(), itens);
        return 1;
      }
    }
    std::printf("%8d %10zu %12.3f %14.2f\n", itens, xml.size(), melhor, melhor * 1000.0 / itens);
  }
  vizu::FinalizarFundacao();
  return 0;
}
