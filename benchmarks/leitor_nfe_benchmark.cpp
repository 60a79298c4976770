// Reading time of the NF-e XML reader beside a plain libxml2 parse of the
// same bytes, measured in the same process (not run by the tests):
// benchmark_leitor_nfe [rounds]
//
// Authorised 4.00 documents of 1, 100 and 990 items (each item with a
// product, a batch, ICMS, IPI, PIS, COFINS and additional information), one
// of about 2 MB, one with 990 items and 5000 volumes, and one with a comment
// and a processing instruction after every tag. Prints the medians of
// interleaved rounds (processor time of the thread, so that other work on
// the machine does not blur the figures), the ratio to libxml2 and the time
// per MB: the reading is linear when the time per MB stays flat across the
// documents.
#include <libxml/parser.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "foundation/base/VIZuInicializacao.h"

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

// Volumes of the transport group, each with one seal.
std::string Volumes(int n) {
  std::string r;
  for (int i = 1; i <= n; ++i) {
    const std::string num = std::to_string(i);
    r += "<vol><qVol>1</qVol><esp>CAIXA</esp><marca>M</marca><nVol>" + num +
         "</nVol><pesoL>1.000</pesoL><pesoB>1.100</pesoB><lacres><nLacre>L" + num +
         "</nLacre></lacres></vol>";
  }
  return r;
}

std::string Documento(int itens, int volumes = 0) {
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
      "<transp><modFrete>9</modFrete>" + Volumes(volumes) + "</transp><pag><detPag><tPag>01</tPag><vPag>1.00</vPag></detPag>"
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

// A comment and a processing instruction after every tag.
std::string ComComentarios(const std::string& xml) {
  std::string r;
  r.reserve(xml.size() * 3);
  for (char c : xml) {
    r += c;
    if (c == '>') r += "<!-- comentario <det> --><?pi </prod>?>";
  }
  return r;
}

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Medida {
  double nosso;
  double libxml2;
};

// Processor time of the calling thread in milliseconds: both sides run on
// one thread, and a busy machine then slows neither side's figure.
double TempoDeCPU() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Our reading and a plain libxml2 parse of the same bytes, in interleaved
// rounds; the medians in milliseconds.
Medida Medir(const std::string& xml, int itens, int volumes, int rodadas) {
  std::vector<double> nosso, libxml2;
  for (int r = 0; r < rodadas; ++r) {
    {
      vizu::TNFe nfe;
      vizu::TNFeR leitor(nfe);
      leitor.Leitor.Arquivo = xml;
      const double inicio = TempoDeCPU();
      leitor.LerXml();
      nosso.push_back(TempoDeCPU() - inicio);
      if (nfe.Det.Count() != itens || nfe.Transp.Vol.Count() != volumes) {
        std::fprintf(stderr, "leitura errada: %d itens de %d, %d volumes de %d\n", nfe.Det.Count(), itens,
                     nfe.Transp.Vol.Count(), volumes);
        std::exit(1);
      }
    }
    {
      const double inicio = TempoDeCPU();
      xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                    XML_PARSE_NONET | XML_PARSE_HUGE);
      libxml2.push_back(TempoDeCPU() - inicio);
      if (doc == nullptr) {
        std::fprintf(stderr, "libxml2 não leu o documento\n");
        std::exit(1);
      }
      xmlFreeDoc(doc);
    }
  }
  return {Mediana(nosso), Mediana(libxml2)};
}

}  // namespace

int main(int argc, char** argv) {
  vizu::InicializarFundacao();
  xmlInitParser();
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

  struct Caso {
    const char* nome;
    int itens;
    int volumes;
    bool comentarios;
  };
  const Caso casos[] = {
      {"1 item", 1, 0, false},
      {"100 itens", 100, 0, false},
      {"990 itens", 990, 0, false},
      {"nota de 2 MB", 1900, 0, false},
      {"990 itens + 5000 volumes", 990, 5000, false},
      {"990 itens, comentarios e PIs", 990, 0, true},
  };
  std::printf("%-30s %10s %10s %10s %8s %10s\n", "documento", "bytes", "nosso (ms)", "libxml2", "razao",
              "ms por MB");
  for (const Caso& c : casos) {
    std::string xml = Documento(c.itens, c.volumes);
    if (c.comentarios) xml = ComComentarios(xml);
    const Medida m = Medir(xml, c.itens, c.volumes, rodadas);
    std::printf("%-30s %10zu %10.3f %10.3f %7.2fx %10.2f\n", c.nome, xml.size(), m.nosso, m.libxml2,
                m.nosso / m.libxml2, m.nosso / (static_cast<double>(xml.size()) / 1e6));
  }
  xmlCleanupParser();
  vizu::FinalizarFundacao();
  return 0;
}
