// Writer group of the transport (transp).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "document/MoedaTeste.h"

namespace vizu {
namespace {

using teste::AlertasDosGrupos;
using teste::GerarNFeW;
using teste::Trecho;

using teste::M;

// One table row: a label shown by SCOPED_TRACE, a callback that fills the transport of a fresh
// note, the exact transp fragment expected in the written XML, and the list of alerts expected for
// the X groups, compared as a whole list.
struct CasoTransp {
  const char* nome;
  // Receives the note's Transp by reference; an empty lambda leaves every field at its default,
  // and the default still writes modFrete 0.
  std::function<void(TTransp&)> preencher;
  const char* esperado;  // the whole transp group
  ListaDeTextos alertas;
};

// Each case starts from a default TNFe at version 4.00, so no case sees another case's data; only
// the transp fragment and the alerts that AlertasDosGrupos picks for "X" are compared, so other
// parts of the minimal note do not affect the result.
TEST(NFeWTransp, Grupos) {
  const std::vector<CasoTransp> casos = {
      {"sem dados de transporte: so a modalidade", [](TTransp&) {},
       "<transp><modFrete>0</modFrete></transp>", {}},
      {"sem frete", [](TTransp& t) { t.modFrete = mfSemFrete; },
       "<transp><modFrete>9</modFrete></transp>", {}},
      {"transportador so com UF", [](TTransp& t) { t.Transporta.UF = "PR"; },
       "<transp><modFrete>0</modFrete><transporta><UF>PR</UF></transporta></transp>", {}},
      {"UF do transportador invalida",
       [](TTransp& t) {
         // The name opens transporta, so the unknown UF is both written as given and reported once
         // under ID X10.
         t.Transporta.xNome = "TRANSPORTES";
         t.Transporta.UF = "XX";
       },
       "<transp><modFrete>0</modFrete><transporta><xNome>TRANSPORTES</xNome><UF>XX</UF>"
       "</transporta></transp>",
       {"TAG:<transp><transporta> ID:X10/UF(Sigla da UF) - Conteúdo inválido."}},
      {"transportador em branco nao abre o grupo",
       [](TTransp& t) {
         // Text made only of blanks counts as empty: no transporta element is written and no alert
         // is raised.
         t.Transporta.xNome = "  ";
         t.Transporta.UF = " ";
       },
       "<transp><modFrete>0</modFrete></transp>", {}},
      {"ISENTO com brancos e escrito aparado",
       [](TTransp& t) { t.Transporta.IE = "  ISENTO "; },
       "<transp><modFrete>0</modFrete><transporta><IE>ISENTO</IE></transporta></transp>", {}},
      {"IE com pontuacao vai so com digitos",
       [](TTransp& t) { t.Transporta.IE = "110.042.490.114"; },
       "<transp><modFrete>0</modFrete><transporta><IE>110042490114</IE></transporta></transp>",
       {}},
      {"CNPJ e CPF do transportador, preenchidos com zeros",
       [](TTransp& t) {
         // mfContaTerceiros is written as modFrete 2.
         t.modFrete = mfContaTerceiros;
         // Twelve digits are written as the 14-digit CNPJ 00623904000173, with two leading zeros
         // added.
         t.Transporta.CNPJCPF = "623904000173";
         t.Transporta.xNome = "TRANSPORTADORA";
         t.Transporta.xEnder = "RUA A, 1";
         t.Transporta.xMun = "JUNDIAI";
         t.Transporta.UF = "SP";
       },
       "<transp><modFrete>2</modFrete><transporta><CNPJ>00623904000173</CNPJ>"
       "<xNome>TRANSPORTADORA</xNome><xEnder>RUA A, 1</xEnder><xMun>JUNDIAI</xMun><UF>SP</UF>"
       "</transporta></transp>",
       {}},
      {"CPF do transportador", [](TTransp& t) { t.Transporta.CNPJCPF = "123.456.789-09"; },
       "<transp><modFrete>0</modFrete><transporta><CPF>12345678909</CPF></transporta></transp>",
       {}},
      {"retencao so com municipio: seis elementos, CFOP vazio com alertas",
       [](TTransp& t) { t.retTransp.cMunFG = 3550308; },
       "<transp><modFrete>0</modFrete><retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet>"
       "<pICMSRet>0.00</pICMSRet><vICMSRet>0.00</vICMSRet><CFOP/><cMunFG>3550308</cMunFG>"
       "</retTransp></transp>",
       {"TAG:<transp><retTransp> ID:X16/CFOP(CFOP) - Conteúdo inválido.",
        "TAG:<transp><retTransp> ID:X16/CFOP(CFOP) - Nenhum valor informado."}},
      {"retencao completa; CFOP so com digitos",
       [](TTransp& t) {
         // Money fields are written with two decimals, so 150 becomes 150.00 and 12 becomes 12.00.
         t.retTransp.vServ = M("150");
         t.retTransp.vBCRet = M("150");
         t.retTransp.pICMSRet = M("12");
         t.retTransp.vICMSRet = M("18");
         // The dot is stripped, so "5.353" is written as 5353 with no alert.
         t.retTransp.CFOP = "5.353";
         t.retTransp.cMunFG = 3525904;
       },
       "<transp><modFrete>0</modFrete><retTransp><vServ>150.00</vServ><vBCRet>150.00</vBCRet>"
       "<pICMSRet>12.00</pICMSRet><vICMSRet>18.00</vICMSRet><CFOP>5353</CFOP>"
       "<cMunFG>3525904</cMunFG></retTransp></transp>",
       {}},
      {"retencao com municipio invalido",
       [](TTransp& t) {
         // cMunFG stays 0: the element is still written as 0, and two X17 alerts follow, first for
         // size and then for content.
         t.retTransp.vServ = M("1");
         t.retTransp.CFOP = "5353";
       },
       "<transp><modFrete>0</modFrete><retTransp><vServ>1.00</vServ><vBCRet>0.00</vBCRet>"
       "<pICMSRet>0.00</pICMSRet><vICMSRet>0.00</vICMSRet><CFOP>5353</CFOP><cMunFG>0</cMunFG>"
       "</retTransp></transp>",
       {"TAG:<transp><retTransp> ID:X17/cMunFG(Código do Município FG) - Tamanho menor que o "
        "mínimo permitido [0].",
        "TAG:<transp><retTransp> ID:X17/cMunFG(Código do Município FG) - Conteúdo inválido."}},
      {"aliquota de retencao acima do tamanho",
       [](TTransp& t) {
         // The rate is still written as 1000.00, and the alert's bracket carries the value given,
         // as [0] does for cMunFG above.
         t.retTransp.pICMSRet = M("1000");
         t.retTransp.CFOP = "5353";
         t.retTransp.cMunFG = 3550308;
       },
       "<transp><modFrete>0</modFrete><retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet>"
       "<pICMSRet>1000.00</pICMSRet><vICMSRet>0.00</vICMSRet><CFOP>5353</CFOP>"
       "<cMunFG>3550308</cMunFG></retTransp></transp>",
       {"TAG:<transp><retTransp> ID:X14/pICMSRet(Alíquota da Retenção) - Tamanho maior que o "
        "máximo permitido [1000]."}},
      {"veiculo e reboques com UF invalida",
       [](TTransp& t) {
         // Each invalid UF gives one alert with its own path: veicTransp under X20 and reboque
         // under X24; the second trailer, with SC, adds none.
         t.veicTransp.placa = "ABC1D23";
         t.veicTransp.UF = "ZZ";
         t.veicTransp.RNTC = "RNTC1";
         // New appends an item and returns it; trailers are written in the order they were added.
         TreboqueCollectionItem* r = t.Reboque.New();
         r->placa = "XYZ9876";
         r->UF = "QQ";
         TreboqueCollectionItem* r2 = t.Reboque.New();
         r2->placa = "QWE4R56";
         r2->UF = "SC";
       },
       "<transp><modFrete>0</modFrete><veicTransp><placa>ABC1D23</placa><UF>ZZ</UF>"
       "<RNTC>RNTC1</RNTC></veicTransp><reboque><placa>XYZ9876</placa><UF>QQ</UF></reboque>"
       "<reboque><placa>QWE4R56</placa><UF>SC</UF></reboque></transp>",
       {"TAG:<transp><veicTransp> ID:X20/UF(Sigla da UF) - Conteúdo inválido.",
        "TAG:<transp><reboque> ID:X24/UF(Sigla da UF) - Conteúdo inválido."}},
      {"veiculo so com RNTC: placa obrigatoria",
       [](TTransp& t) { t.veicTransp.RNTC = "R1"; },
       "<transp><modFrete>0</modFrete><veicTransp><placa/><RNTC>R1</RNTC></veicTransp>"
       "</transp>",
       {"TAG:<transp><veicTransp> ID:X19/placa(Placa do Veículo) - Nenhum valor informado."}},
      {"vagao, balsa e volumes com lacres",
       [](TTransp& t) {
         // vagao and balsa are written after modFrete and before the volumes.
         t.vagao = "VAGAO-77";
         t.balsa = "BALSA-88";
         TVolCollectionItem* v = t.Vol.New();
         v->qVol = 10;
         v->esp = "CAIXA";
         v->marca = "VIZU";
         v->nVol = "1-10";
         // Weights are written with three decimals, so 100.5 becomes 100.500, while money fields
         // use two.
         v->pesoL = M("100.5");
         v->pesoB = M("110.125");
         // Each seal is written in its own lacres element inside its volume, in the order added.
         v->Lacres.New()->nLacre = "L1";
         v->Lacres.New()->nLacre = "L2";
         t.Vol.New();  // an empty volume writes its required count only
       },
       "<transp><modFrete>0</modFrete><vagao>VAGAO-77</vagao><balsa>BALSA-88</balsa>"
       "<vol><qVol>10</qVol><esp>CAIXA</esp><marca>VIZU</marca><nVol>1-10</nVol>"
       "<pesoL>100.500</pesoL><pesoB>110.125</pesoB><lacres><nLacre>L1</nLacre></lacres>"
       "<lacres><nLacre>L2</nLacre></lacres></vol><vol><qVol>0</qVol></vol></transp>",
       {}},
  };
  // SCOPED_TRACE adds the case name to any failure inside the loop body.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    c.preencher(nfe.Transp);
    const auto s = GerarNFeW(nfe);
    // Trecho cuts the transp element out of the whole document, so the check covers that group
    // alone.
    EXPECT_EQ(Trecho(s.xml, "transp"), c.esperado);
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "X"), c.alertas);
  }
}

// Both counts still write every trailer, as the count check shows; only six, one over the limit of
// five, adds the X22 alert.
TEST(NFeWTransp, LimiteDeReboquesAlertaAntesDeEscreverTodos) {
  for (int quantidade : {5, 6}) {
    SCOPED_TRACE(quantidade);
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    for (int i = 0; i < quantidade; ++i) {
      TreboqueCollectionItem* r = nfe.Transp.Reboque.New();
      // The index suffix keeps the plates apart, from ABC1230 up to ABC1235.
      r->placa = "ABC123" + std::to_string(i);
      r->UF = "SP";
    }
    const auto s = GerarNFeW(nfe);
    const std::string& xml = s.xml;
    int grupos = 0;
    // Each search starts one character past the previous hit, so every opening tag is counted
    // once.
    for (std::size_t p = xml.find("<reboque>"); p != std::string::npos;
         p = xml.find("<reboque>", p + 1))
      ++grupos;
    EXPECT_EQ(grupos, quantidade);
    ListaDeTextos esperado;
    // Raised before the first trailer opens: its path holds transp alone.
    if (quantidade > 5)
      esperado.push_back(
          "TAG:<transp> ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo "
          "permitido - Máximo 5.");
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "X"), esperado);
  }
}

}  // namespace
}  // namespace vizu
