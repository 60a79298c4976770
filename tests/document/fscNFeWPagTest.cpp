// Writer groups of the payment (pag), intermediary (infIntermed) and the
// closing groups (infAdic, exporta, compra, cana, infRespTec).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/NFeWTrechos.h"
#include "document/fscNFe.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "document/MoedaTeste.h"

namespace vizu {
namespace {

using teste::AlertasDosGrupos;
using teste::GerarNFeW;
using teste::Trecho;

using teste::M;

// Counts matches that may overlap, since each search restarts one character after the previous
// match begins; for example "aa" in "aaa" gives 2.
int Contar(const std::string& texto, const std::string& parte) {
  int n = 0;
  for (std::size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1))
    ++n;
  return n;
}

// ---- pag ---------------------------------------------------------------------------

struct CasoPag {
  const char* nome;
  double versao;
  int modelo;
  // Fills the payment list of a fresh document that has only version and model set.
  std::function<void(TpagCollection&)> preencher;
  const char* esperado;  // every pag group, "" when none
  // Expected alerts after filtering with the "Y" prefix, so alerts from the document's other,
  // empty groups are left out.
  ListaDeTextos alertas;
};

// Raised in 4.00 whenever no detPag is written; the case with only vTroco set still expects it.
constexpr const char* kSemPagamento =
    "TAG:<pag> ID:YA01a/detPag(Grupo Detalhamento do Pagamento) - Nenhum valor informado.";

// Each case builds its own TNFe, so payments and change from one case never reach the next.
TEST(NFeWPag, Pagamentos) {
  // One cash payment with no card data and one deferred credit-card payment with full card data,
  // plus change of 1.5. The 4.00 and 3.10 cases share it so the two layouts can be compared on the
  // same data.
  const auto doisPagamentos = [](TpagCollection& l) {
    TpagCollectionItem* a = l.New();
    a->indPag = ipVista;
    a->tPag = fpDinheiro;
    a->vPag = M("10");
    TpagCollectionItem* b = l.New();
    b->indPag = ipPrazo;
    b->tPag = fpCartaoCredito;
    b->vPag = M("20.5");
    // With tpIntegra set the card group is written; the expected XML shows this value as 2.
    b->tpIntegra = tiPagNaoIntegrado;
    b->CNPJ = "00623904000173";
    b->tBand = bcVisa;
    b->cAut = "A1";
    // Written as 1.50 in 4.00 and dropped altogether in the 3.10 model 65 layout.
    l.vTroco = M("1.5");
  };
  // Also covers the 3.10 model 55 case, where the same payments produce no pag group at all.
  const std::vector<CasoPag> casos = {
      // The schema wants at least one detPag: the writer says so.
      {"4.00 sem pagamentos: par vazio e alerta", 4.00, 55, [](TpagCollection&) {}, "<pag></pag>",
       {kSemPagamento}},
      {"4.00 sem pagamentos com troco", 4.00, 55,
       [](TpagCollection& l) { l.vTroco = M("1"); }, "<pag><vTroco>1.00</vTroco></pag>",
       {kSemPagamento}},
      {"4.00 dois pagamentos com cartao e troco", 4.00, 55, doisPagamentos,
       "<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>10.00</vPag></detPag>"
       "<detPag><indPag>1</indPag><tPag>03</tPag><vPag>20.50</vPag><card><tpIntegra>2</tpIntegra>"
       "<CNPJ>00623904000173</CNPJ><tBand>01</tBand><cAut>A1</cAut></card></detPag>"
       "<vTroco>1.50</vTroco></pag>",
       {}},
      {"3.10 modelo 65: um pag por pagamento, sem indPag nem troco", 3.10, 65, doisPagamentos,
       "<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>03</tPag><vPag>20.50</vPag>"
       "<card><tpIntegra>2</tpIntegra><CNPJ>00623904000173</CNPJ><tBand>01</tBand>"
       "<cAut>A1</cAut></card></pag>",
       {}},
      {"3.10 modelo 55: sem pagamento", 3.10, 55, doisPagamentos, "", {}},
      {"sem indicador e sem bandeira: ficam fora, card continua", 4.00, 55,
       [](TpagCollection& l) {
         // No indPag and no brand: both tags are left out, while card still opens on tpIntegra
         // alone (written as 1).
         TpagCollectionItem* p = l.New();
         p->tPag = fpCartaoDebito;
         p->vPag = M("5");
         p->tpIntegra = tiPagIntegrado;
       },
       "<pag><detPag><tPag>04</tPag><vPag>5.00</vPag><card><tpIntegra>1</tpIntegra></card>"
       "</detPag></pag>",
       {}},
      {"integracao nao informada: sem card mesmo com bandeira", 4.00, 55,
       [](TpagCollection& l) {
         // No tpIntegra: the expected XML has no card group even though tBand and cAut are filled,
         // so card depends on the integration field.
         TpagCollectionItem* p = l.New();
         p->tPag = fpCartaoCredito;
         p->vPag = M("5");
         p->tBand = bcElo;
         p->cAut = "X";
       },
       "<pag><detPag><tPag>03</tPag><vPag>5.00</vPag></detPag></pag>", {}},
      {"outro com descricao", 4.00, 55,
       [](TpagCollection& l) {
         // vPag is never set here, yet it is still written as 0.00 after xPag.
         TpagCollectionItem* p = l.New();
         p->tPag = fpOutro;
         p->xPag = "PERMUTA";
       },
       "<pag><detPag><tPag>99</tPag><xPag>PERMUTA</xPag><vPag>0.00</vPag></detPag></pag>", {}},
      {"descricao curta demais", 4.00, 55,
       [](TpagCollection& l) {
         // A one-character description is still written, but it raises a minimum-length alert that
         // quotes the value in brackets.
         TpagCollectionItem* p = l.New();
         p->tPag = fpOutro;
         p->xPag = "X";
       },
       "<pag><detPag><tPag>99</tPag><xPag>X</xPag><vPag>0.00</vPag></detPag></pag>",
       {"TAG:<pag><detPag> ID:YA02a/xPag(Descrição da forma de Pagamento) - Tamanho menor que o "
        "mínimo permitido [X]."}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = c.versao;
    nfe.Ide.modelo = c.modelo;
    c.preencher(nfe.pag);
    // The returned value carries the generated XML and the alert list, which are checked
    // separately.
    const auto s = GerarNFeW(nfe);
    // For the 3.10 model 65 case, two consecutive pag groups are expected here, one per payment.
    EXPECT_EQ(Trecho(s.xml, "pag"), c.esperado);
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Y"), c.alertas);
  }
}

// Checks the 100-payment limit at its edge: 100 is accepted and 101 is one over.
TEST(NFeWPag, LimiteDePagamentosAlertaDepoisDoGrupo) {
  for (int quantidade : {100, 101}) {
    SCOPED_TRACE(quantidade);
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    nfe.Ide.modelo = 55;
    for (int i = 0; i < quantidade; ++i) {
      TpagCollectionItem* p = nfe.pag.New();
      p->tPag = fpDinheiro;
      // Each payment is cash of 1.00, so only the count changes between runs.
      p->vPag = M("1");
    }
    // Set so the test can check that vTroco still follows the last detPag when the limit is
    // exceeded.
    nfe.pag.vTroco = M("0.5");
    const auto s = GerarNFeW(nfe);
    const std::string pag = Trecho(s.xml, "pag");
    // Every payment is written even above the limit; the limit only adds an alert.
    EXPECT_EQ(Contar(pag, "<detPag>"), quantidade);
    EXPECT_NE(pag.find("</detPag><vTroco>0.50</vTroco></pag>"), std::string::npos);
    // Stays empty for 100; for 101 it gets the single limit alert.
    ListaDeTextos esperado;
    // Raised after pag is closed: the alert path is empty.
    if (quantidade > 100)
      esperado.push_back(
          "TAG: ID:YA01/pag() - Número de ocorrências maior que o máximo permitido - Máximo 100.");
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Y"), esperado);
  }
}

// ---- infIntermed ---------------------------------------------------------------------

TEST(NFeWPag, Intermediador) {
  // One intermediary case: the two input strings, the expected infIntermed text and the Y alerts.
  struct Caso {
    const char* nome;
    double versao;
    const char* CNPJ;
    const char* idCadIntTran;
    const char* esperado;
    ListaDeTextos alertas;
  };
  // Blank CNPJ and id count as empty and write nothing. An id with no CNPJ writes an empty CNPJ
  // tag and an alert. Before 4.00 the group is never written.
  const std::vector<Caso> casos = {
      {"vazio", 4.00, " ", "  ", "", {}},
      {"completo", 4.00, "00623904000173", "LOJA-1",
       "<infIntermed><CNPJ>00623904000173</CNPJ><idCadIntTran>LOJA-1</idCadIntTran>"
       "</infIntermed>",
       {}},
      {"so o perfil", 4.00, "", "LOJA-1",
       "<infIntermed><CNPJ/><idCadIntTran>LOJA-1</idCadIntTran></infIntermed>",
       {"TAG:<infIntermed> ID:YB02/CNPJ(CNPJ do Intermediador da Transação) - Nenhum valor "
        "informado."}},
      {"antes de 4.00 nao existe", 3.10, "00623904000173", "LOJA-1", "", {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = c.versao;
    nfe.infIntermed.CNPJ = c.CNPJ;
    nfe.infIntermed.idCadIntTran = c.idCadIntTran;
    nfe.pag.New()->tPag = fpDinheiro;  // so that the payment raises no alert of its own
    const auto s = GerarNFeW(nfe);
    // Compared with "" when the group must be absent.
    EXPECT_EQ(Trecho(s.xml, "infIntermed"), c.esperado);
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Y"), c.alertas);
  }
}

// ---- infAdic -------------------------------------------------------------------------

struct CasoInfAdic {
  const char* nome;
  // Fills the additional-information block of a fresh 4.00 document.
  std::function<void(TInfAdic&)> preencher;
  const char* esperado;  // the infAdic group, "" when absent
  ListaDeTextos alertas;
};

TEST(NFeWPag, InformacoesAdicionais) {
  // An infCpl of only spaces counts as empty, so infAdic is not opened.
  const std::vector<CasoInfAdic> casos = {
      {"em branco nao abre", [](TInfAdic& a) { a.infCpl = "   "; }, "", {}},
      {"textos do fisco e do contribuinte",
       [](TInfAdic& a) {
         a.infAdFisco = "FISCO";
         // The newline comes out as ";" in the expected infCpl.
         a.infCpl = "linha 1\nlinha 2";
       },
       "<infAdic><infAdFisco>FISCO</infAdFisco><infCpl>linha 1;linha 2</infCpl></infAdic>", {}},
      {"observacoes: contribuinte mantem brancos, fisco apara",
       [](TInfAdic& a) {
         // The contributor's xCampo keeps its leading spaces; the fiscal one is trimmed on both
         // sides to "Regime".
         TobsContCollectionItem* c = a.obsCont.New();
         c->xCampo = "  Vendedor";
         c->xTexto = "MARIA";
         TobsFiscoCollectionItem* f = a.obsFisco.New();
         f->xCampo = "  Regime ";
         f->xTexto = "ESPECIAL";
       },
       "<infAdic><obsCont xCampo=\"  Vendedor\"><xTexto>MARIA</xTexto></obsCont>"
       "<obsFisco xCampo=\"Regime\"><xTexto>ESPECIAL</xTexto></obsFisco></infAdic>",
       {}},
      {"xCampo vazio e longo demais",
       [](TInfAdic& a) {
         // No xCampo: written as an empty attribute, with a no-value alert.
         TobsContCollectionItem* c = a.obsCont.New();
         c->xTexto = "T";
         TobsContCollectionItem* c2 = a.obsCont.New();
         // The too-long alert for this field does not quote the value, unlike the xPag and xNEmp
         // alerts.
         c2->xCampo = "123456789012345678901";  // 21 characters
         c2->xTexto = "T";
         TobsFiscoCollectionItem* f = a.obsFisco.New();
         f->xCampo = "ÁÉÍÓÚÇÃÕÂÊÔÀÜÁÉÍÓÚÇÃ";  // 20 accented characters: not too long
         f->xTexto = "T";
         TobsFiscoCollectionItem* f2 = a.obsFisco.New();
         // Blank xCampo and no xTexto: it yields an empty attribute, an empty xTexto tag and two
         // alerts. The alerts come after those of obsCont, in writing order.
         f2->xCampo = "   ";
       },
       "<infAdic><obsCont xCampo=\"\"><xTexto>T</xTexto></obsCont>"
       "<obsCont xCampo=\"123456789012345678901\"><xTexto>T</xTexto></obsCont>"
       "<obsFisco xCampo=\"ÁÉÍÓÚÇÃÕÂÊÔÀÜÁÉÍÓÚÇÃ\"><xTexto>T</xTexto></obsFisco>"
       "<obsFisco xCampo=\"\"><xTexto/></obsFisco></infAdic>",
       {"TAG:<infAdic> ID:ZO5/xCampo(Identificação do Campo) - Nenhum valor informado.",
        "TAG:<infAdic> ID:ZO5/xCampo(Identificação do Campo) - Tamanho maior que o máximo "
        "permitido.",
        "TAG:<infAdic> ID:ZO8/xCampo(Identificação do Campo) - Nenhum valor informado.",
        "TAG:<infAdic> ID:Z09/xTexto(Conteúdo do Campo) - Nenhum valor informado."}},
      {"aspas e marcacao no xCampo nao quebram o XML",
       [](TInfAdic& a) {
         // The attribute value is escaped: the quote, the angle brackets and the ampersand each
         // become an entity.
         TobsContCollectionItem* c = a.obsCont.New();
         c->xCampo = "A\"B<C>&D";
         c->xTexto = "T";
       },
       "<infAdic><obsCont xCampo=\"A&quot;B&lt;C&gt;&amp;D\"><xTexto>T</xTexto></obsCont>"
       "</infAdic>",
       {}},
      {"processos: ato so para SEFAZ e quando informado",
       [](TInfAdic& a) {
         // tpAto is written only for indProc SEFAZ (0) with an act other than taNenhum. P3 keeps
         // its act set, yet under Justiça Federal no tpAto is written.
         TprocRefCollectionItem* p1 = a.procRef.New();
         p1->nProc = "P1";
         p1->indProc = ipSEFAZ;
         p1->tpAto = taTermoAcordo;
         TprocRefCollectionItem* p2 = a.procRef.New();
         p2->nProc = "P2";
         p2->indProc = ipSEFAZ;
         p2->tpAto = taNenhum;
         TprocRefCollectionItem* p3 = a.procRef.New();
         p3->nProc = "P3";
         p3->indProc = ipJusticaFederal;
         p3->tpAto = taRegimeEspecial;
       },
       "<infAdic><procRef><nProc>P1</nProc><indProc>0</indProc><tpAto>08</tpAto></procRef>"
       "<procRef><nProc>P2</nProc><indProc>0</indProc></procRef>"
       "<procRef><nProc>P3</nProc><indProc>1</indProc></procRef></infAdic>",
       {}},
  };
  // Every case uses version 4.00 and compares only the infAdic group and the Z alerts.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    c.preencher(nfe.InfAdic);
    const auto s = GerarNFeW(nfe);
    EXPECT_EQ(Trecho(s.xml, "infAdic"), c.esperado);
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Z"), c.alertas);
  }
}

// Checks each list limit at and just above its maximum: 10 for obsCont and obsFisco, 100 for
// procRef.
TEST(NFeWPag, LimitesDasListasDeInformacoesAdicionais) {
  struct Caso {
    const char* nome;
    int quantidade;
    std::function<void(TInfAdic&, int)> preencher;
    // Opening text of one list item, counted in the generated group.
    const char* abertura;
    const char* alerta;  // "" when none
  };
  // The over-limit cases expect a single limit alert each, and the item count must still equal the
  // full quantity.
  const std::vector<Caso> casos = {
      {"10 obsCont", 10,
       [](TInfAdic& a, int n) {
         for (int i = 0; i < n; ++i) {
           TobsContCollectionItem* o = a.obsCont.New();
           // Distinct, non-empty names, so no field alerts mix with the limit alert.
           o->xCampo = "C" + std::to_string(i);
           o->xTexto = "T";
         }
       },
       "<obsCont ", ""},
      {"11 obsCont: alerta antes do primeiro", 11,
       [](TInfAdic& a, int n) {
         for (int i = 0; i < n; ++i) {
           TobsContCollectionItem* o = a.obsCont.New();
           o->xCampo = "C" + std::to_string(i);
           o->xTexto = "T";
         }
       },
       "<obsCont ",
       "TAG:<infAdic> ID:Z04/obsCont(Observações de interesse do contribuite) - Número de "
       "ocorrências maior que o máximo permitido - Máximo 10."},
      {"11 obsFisco", 11,
       [](TInfAdic& a, int n) {
         for (int i = 0; i < n; ++i) {
           TobsFiscoCollectionItem* o = a.obsFisco.New();
           o->xCampo = "C" + std::to_string(i);
           o->xTexto = "T";
         }
       },
       "<obsFisco ",
       "TAG:<infAdic> ID:Z07/obsFisco(Observações de interesse do fisco) - Número de "
       "ocorrências maior que o máximo permitido - Máximo 10."},
      {"100 procRef", 100,
       [](TInfAdic& a, int n) {
         for (int i = 0; i < n; ++i) {
           TprocRefCollectionItem* p = a.procRef.New();
           p->nProc = "P" + std::to_string(i);
           // ipOutros, so no tpAto is involved.
           p->indProc = ipOutros;
         }
       },
       "<procRef>", ""},
      {"101 procRef: alerta depois do ultimo", 101,
       [](TInfAdic& a, int n) {
         for (int i = 0; i < n; ++i) {
           TprocRefCollectionItem* p = a.procRef.New();
           p->nProc = "P" + std::to_string(i);
           p->indProc = ipOutros;
         }
       },
       "<procRef>",
       "TAG:<infAdic> ID:Z10/procRef() - Número de ocorrências maior que o máximo permitido - "
       "Máximo 100."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    c.preencher(nfe.InfAdic, c.quantidade);
    const auto s = GerarNFeW(nfe);
    // Every item is written, including those past the limit.
    EXPECT_EQ(Contar(Trecho(s.xml, "infAdic"), c.abertura), c.quantidade);
    ListaDeTextos esperado;
    // A non-empty alert text means exactly one alert is expected.
    if (*c.alerta) esperado.push_back(c.alerta);
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Z"), esperado);
  }
}

// ---- exporta and compra ------------------------------------------------------------------

TEST(NFeWPag, ExportacaoECompra) {
  // One case of the export and purchase groups: version, filler, the two expected groups and the Z
  // alerts.
  struct Caso {
    const char* nome;
    double versao;
    std::function<void(TNFe&)> preencher;
    const char* exporta;
    const char* compra;
    ListaDeTextos alertas;
  };
  const std::vector<Caso> casos = {
      {"4.00 so com local de despacho: nada", 4.00,
       [](TNFe& n) {
         // UFembarq is the 2.00 field. In 4.00 neither it nor xLocDespacho opens exporta, so
         // nothing is written.
         n.exporta.xLocDespacho = "ARMAZEM";
         n.exporta.UFembarq = "SP";
       },
       "", "", {}},
      {"4.00 completo", 4.00,
       [](TNFe& n) {
         // In the 4.00 layout, exporta is written as UFSaidaPais, then xLocExporta, then
         // xLocDespacho.
         n.exporta.UFSaidaPais = "SP";
         n.exporta.xLocExporta = "PORTO DE SANTOS";
         n.exporta.xLocDespacho = "ARMAZEM";
       },
       "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta>"
       "<xLocDespacho>ARMAZEM</xLocDespacho></exporta>",
       "", {}},
      {"4.00 UF invalida", 4.00, [](TNFe& n) { n.exporta.UFSaidaPais = "XX"; },
       "<exporta><UFSaidaPais>XX</UFSaidaPais><xLocExporta/></exporta>", "",
       {"TAG:<exporta> ID:ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) - "
        "Conteúdo inválido.",
        "TAG:<exporta> ID:ZA03/xLocExporta(Local onde ocorrerá o embarque dos produtos) - "
        "Nenhum valor informado."}},
      {"2.00: forma antiga", 2.00,
       [](TNFe& n) {
         // In the 2.00 layout xLocDespacho is not written, even when it is filled.
         n.exporta.UFembarq = "RJ";
         n.exporta.xLocEmbarq = "PORTO DO RIO";
         n.exporta.xLocDespacho = "ARMAZEM";
       },
       "<exporta><UFEmbarq>RJ</UFEmbarq><xLocEmbarq>PORTO DO RIO</xLocEmbarq></exporta>", "", {}},
      {"2.00 UF invalida", 2.00,
       [](TNFe& n) {
         // A one-letter UF raises two alerts: below the minimum length and invalid content.
         n.exporta.UFembarq = "R";
         n.exporta.xLocEmbarq = "PORTO";
       },
       "<exporta><UFEmbarq>R</UFEmbarq><xLocEmbarq>PORTO</xLocEmbarq></exporta>", "",
       {"TAG:<exporta> ID:ZA02/UFEmbarq(Sigla da UF onde ocorrerá o embarque dos produtos) - "
        "Tamanho menor que o mínimo permitido [R].",
        "TAG:<exporta> ID:ZA02/UFEmbarq(Sigla da UF onde ocorrerá o embarque dos produtos) - "
        "Conteúdo inválido."}},
      {"compra em branco: nada", 4.00, [](TNFe& n) { n.compra.xPed = "  "; }, "", "", {}},
      {"compra so com pedido", 4.00, [](TNFe& n) { n.compra.xPed = "PED-1"; }, "",
       "<compra><xPed>PED-1</xPed></compra>", {}},
      {"nota de empenho longa demais", 4.00,
       [](TNFe& n) { n.compra.xNEmp = "12345678901234567890123"; }, "",
       "<compra><xNEmp>12345678901234567890123</xNEmp></compra>",
       {"TAG:<compra> ID:ZB02/xNEmp(Nota de Empenho) - Tamanho maior que o máximo permitido "
        "[12345678901234567890123]."}},
  };
  // Exporta and compra are checked in the same run, so a filler must not disturb the other group.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    nfe.infNFe.Versao = c.versao;
    c.preencher(nfe);
    const auto s = GerarNFeW(nfe);
    EXPECT_EQ(Trecho(s.xml, "exporta"), c.exporta);
    EXPECT_EQ(Trecho(s.xml, "compra"), c.compra);
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Z"), c.alertas);
  }
}

// ---- cana ------------------------------------------------------------------------------

TEST(NFeWPag, Cana) {
  // A full sugar-cane group with one daily supply and one deduction, with no Z alerts expected.
  TNFe nfe;
  nfe.infNFe.Versao = 4.00;
  TCana& c = nfe.cana;
  c.safra = "2023/2024";
  c.ref = "09/2023";
  TForDiaCollectionItem* f = c.fordia.New();
  // dia is written as an attribute of forDia, not as a child tag.
  f->dia = 1;
  f->qtde = M("100.5");
  // The totals are set directly and add up (100.5 + 0.25 = 100.75). The quantities are printed
  // with ten decimals and the money values with two.
  c.qTotMes = 100.5;
  c.qTotAnt = 0.25;
  c.qTotGer = 100.75;
  TDeducCollectionItem* d = c.deduc.New();
  d->xDed = "TAXA";
  d->vDed = M("5");
  c.vFor = M("1000");
  c.vTotDed = M("5");
  c.vLiqFor = M("995");
  const auto s = GerarNFeW(nfe);
  EXPECT_EQ(Trecho(s.xml, "cana"),
            "<cana><safra>2023/2024</safra><ref>09/2023</ref>"
            "<forDia dia=\"1\"><qtde>100.5000000000</qtde></forDia>"
            "<qTotMes>100.5000000000</qTotMes><qTotAnt>0.2500000000</qTotAnt>"
            "<qTotGer>100.7500000000</qTotGer><deduc><xDed>TAXA</xDed><vDed>5.00</vDed></deduc>"
            "<vFor>1000.00</vFor><vTotDed>5.00</vTotDed><vLiqFor>995.00</vLiqFor></cana>");
  EXPECT_TRUE(AlertasDosGrupos(s.alertas, "Z").empty());
}

TEST(NFeWPag, CanaVaziaNaoEscreveEBrancosNaoAbrem) {
  TNFe nfe;
  nfe.infNFe.Versao = 4.00;
  // A safra of only spaces counts as empty.
  nfe.cana.safra = "  ";
  nfe.cana.vFor = M("10");  // values alone do not open the group
  const auto s = GerarNFeW(nfe);
  EXPECT_EQ(Trecho(s.xml, "cana"), "");
}

TEST(NFeWPag, LimitesDaCana) {
  // A group opened with an attribute stays in the alert path after it is
  // closed, so the deductions' alert carries every daily-supply group.
  std::string caminhoDias;
  // Builds the 32 forDia opening tags that are expected in the deduction alert's path, each with
  // its day attribute.
  for (int i = 1; i <= 32; ++i) caminhoDias += "<forDia dia=\"" + std::to_string(i) + "\">";
  struct Caso {
    int dias;
    int deducoes;
    ListaDeTextos alertas;
  };
  // 31 days and 10 deductions sit at the maxima and raise no alerts. For 32 and 11, the forDia
  // alert's path is just <cana>, while the deduc alert's path has all 32 days.
  const std::vector<Caso> casos = {
      {31, 10, {}},
      {32, 11,
       {"TAG:<cana> ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - Número de ocorrências "
        "maior que o máximo permitido - Máximo 31.",
        "TAG:<cana>" + caminhoDias +
            " ID:ZC10/deduc(Grupo de Deduções – Taxas e Contribuições) - Número de "
            "ocorrências maior que o máximo permitido - Máximo 10."}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dias);
    TNFe nfe;
    nfe.infNFe.Versao = 4.00;
    // A non-blank safra, so the group opens.
    nfe.cana.safra = "2023";
    for (int i = 0; i < c.dias; ++i) {
      TForDiaCollectionItem* f = nfe.cana.fordia.New();
      // Days run from 1 to the count, so the last day's attribute can be searched for below.
      f->dia = i + 1;
      f->qtde = M("1");
    }
    for (int i = 0; i < c.deducoes; ++i) {
      TDeducCollectionItem* d = nfe.cana.deduc.New();
      d->xDed = "D";
      d->vDed = M("1");
    }
    const auto s = GerarNFeW(nfe);
    const std::string cana = Trecho(s.xml, "cana");
    EXPECT_EQ(Contar(cana, "<forDia dia="), c.dias);
    EXPECT_EQ(Contar(cana, "<deduc>"), c.deducoes);
    // The day past the limit is still written.
    EXPECT_NE(cana.find("<forDia dia=\"" + std::to_string(c.dias) + "\">"), std::string::npos);
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "Z"), c.alertas);
  }
}

// ---- infRespTec ----------------------------------------------------------------------------

// A document whose access key is 41180678393592000146558900000006041028190697.
void PreencherChaveConhecida(TNFe& nfe) {
  // These fields make up the access key quoted above; the ASSERT after generation checks the ID
  // built from them.
  nfe.infNFe.Versao = 4.00;
  nfe.Ide.cUF = 41;
  nfe.Ide.dEmi = EncodeDateTime(2018, 6, 20, 10, 0, 0, 0);
  nfe.Emit.CNPJCPF = "78393592000146";
  nfe.Ide.modelo = 55;
  nfe.Ide.serie = 890;
  nfe.Ide.nNF = 604;
  nfe.Ide.tpEmis = teNormal;
  nfe.Ide.cNF = 2819069;
  // Contact data of the technical responsible, written in the order CNPJ, xContato, email, fone.
  nfe.infRespTec.CNPJ = "11222333000181";
  nfe.infRespTec.xContato = "SUPORTE";
  nfe.infRespTec.email = "suporte@vizu.example";
  nfe.infRespTec.fone = "1133334444";
}

// The CSRT hash is written only when idCSRT is non-zero and the token is not empty; otherwise both
// CSRT tags are left out.
TEST(NFeWPag, ResponsavelTecnicoComHashDoCSRT) {
  // Expected hash computed independently:
  //   printf '%s' "<CSRT><key>" | openssl dgst -sha1 -binary | openssl base64 -A
  const std::string kHashEsperado = "aWv6LeEM4X6u4+qBI2OYZ8grigw=";
  struct Caso {
    const char* nome;
    int idCSRT;
    const char* CSRT;
    std::string sufixo;  // what follows fone
  };
  // idCSRT 1 is written with two digits, as "01".
  const std::vector<Caso> casos = {
      {"com token", 1, "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO",
       "<idCSRT>01</idCSRT><hashCSRT>" + kHashEsperado + "</hashCSRT>"},
      {"id zero", 0, "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO", ""},
      {"token vazio", 1, "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TNFe nfe;
    PreencherChaveConhecida(nfe);
    // The callback sets the CSRT id and token on the writer before generation.
    const auto s = GerarNFeW(nfe, [&](TNFeW& w) {
      w.IdCSRT = c.idCSRT;
      w.CSRT = c.CSRT;
    });
    // Generation fills the document's ID. The expected hash is derived from this key, so the test
    // stops here if the key differs.
    ASSERT_EQ(nfe.infNFe.ID, "NFe41180678393592000146558900000006041028190697");
    EXPECT_EQ(Trecho(s.xml, "infRespTec"),
              std::string("<infRespTec><CNPJ>11222333000181</CNPJ><xContato>SUPORTE</xContato>"
                          "<email>suporte@vizu.example</email><fone>1133334444</fone>") +
                  c.sufixo + "</infRespTec>");
    // The infRespTec alerts use the "#" prefix.
    EXPECT_TRUE(AlertasDosGrupos(s.alertas, "#").empty());
  }
}

TEST(NFeWPag, ResponsavelTecnicoCondicoesEAlertas) {
  {
    SCOPED_TRACE("sem CNPJ nao ha grupo");
    TNFe nfe;
    PreencherChaveConhecida(nfe);
    // Without a CNPJ there is no group, even though the contact fields stay filled.
    nfe.infRespTec.CNPJ = "";
    EXPECT_EQ(Trecho(GerarNFeW(nfe).xml, "infRespTec"), "");
  }
  {
    SCOPED_TRACE("antes de 4.00 nao ha grupo");
    TNFe nfe;
    PreencherChaveConhecida(nfe);
    // The group exists only from 4.00.
    nfe.infNFe.Versao = 3.10;
    EXPECT_EQ(Trecho(GerarNFeW(nfe).xml, "infRespTec"), "");
  }
  {
    SCOPED_TRACE("CNPJ invalido e contato incompleto");
    TNFe nfe;
    PreencherChaveConhecida(nfe);
    // The written CNPJ keeps only the digits, and this number also raises an invalid-content
    // alert.
    nfe.infRespTec.CNPJ = "11.222.333/0001-00";
    nfe.infRespTec.email = "a@b";
    // An empty fone is still written as an empty tag, with a no-value alert.
    nfe.infRespTec.fone = "";
    const auto s = GerarNFeW(nfe);
    EXPECT_EQ(Trecho(s.xml, "infRespTec"),
              "<infRespTec><CNPJ>11222333000100</CNPJ><xContato>SUPORTE</xContato>"
              "<email>a@b</email><fone/></infRespTec>");
    // The three alerts follow the writing order: CNPJ, then email, then fone.
    const ListaDeTextos esperado = {
        "TAG:<infRespTec> ID:#82/CNPJ(CNPJ(MF)) - Conteúdo inválido.",
        "TAG:<infRespTec> ID:#084/email(Endereço de Email) - Tamanho menor que o mínimo "
        "permitido [a@b].",
        "TAG:<infRespTec> ID:#085/fone(Telefone) - Nenhum valor informado."};
    EXPECT_EQ(AlertasDosGrupos(s.alertas, "#"), esperado);
  }
}

}  // namespace
}  // namespace vizu
