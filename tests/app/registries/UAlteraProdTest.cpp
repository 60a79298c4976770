// The product tax parameters offscreen: the checks of a tax row, one row per
// product when a row goes to every product of the same NCM, the product's
// own data, the gas percentages read from a supplier's NF-e XML and their
// all-or-nothing update; and the product list with its filter.
#include "app/registries/UAlteraProd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>

#include "app/AplicacaoTeste.h"
#include "app/registries/UProdutos.h"
#include "app/shell/UCamposTela.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

using teste::BancoDeTeste;
using teste::RoteiroInstalado;

// Modal results wrapped as QVariant, queued in the dialog script as the answers to the dialog's
// questions and messages.
QVariant SimProd() { return QVariant::fromValue(TResultadoModal::Sim); }
QVariant NaoProd() { return QVariant::fromValue(TResultadoModal::Nao); }
QVariant OkProd() { return QVariant::fromValue(TResultadoModal::Ok); }

// Returns the texts of every dialog shown so far, in order, and empties the script's list so the
// next check sees only new ones. A file chooser appears here as an empty text.
QStringList PedidosProd(teste::TDialogosRoteiro& r) {
  QStringList t;
  for (const auto& p : r.pedidos) t << p.mensagem.texto;
  r.pedidos.clear();
  return t;
}

class AlteraProd : public ::testing::Test {
 protected:
  void SetUp() override {
    Executar("insert into CADCFOP (CFOP, Descricao) values ('5.102', 'VENDA')");
    Executar("insert into CADCFOP (CFOP, Descricao) values ('4.102', 'INVALIDO')");
    for (const auto& [descricao, ncm] : std::vector<std::pair<QString, QString>>{
             {"GAS P13", "27111910"}, {"GAS P45", "27111910"}, {"GAS P90", "27111910"}, {"AGUA 20L", "22011000"}}) {
      TConsulta q(d(), "insert into produtos (Descricao, NCM, Preco, Unidade) values (:P0, :P1, 100, 'UN')");
      q.SetParametro(0, descricao);
      q.SetParametro(1, ncm);
      q.Executar();
    }
  }

  TDados& d() { return banco_.dados(); }
  void Executar(const QString& sql) { TConsulta(d(), sql).Executar(); }
  // The query must name its count column "n", since that is the column read back.
  int Contar(const QString& sql) {
    TConsulta q(d(), sql);
    q.Abrir();
    return q.Inteiro("n");
  }
  // Writes the regime into Emitente.Campo_1, then reopens the shared QEmitente so its row matches
  // the update.
  void DefinirRegime(const QString& regime) {
    TConsulta q(d(), "update Emitente set Campo_1=:P0");
    q.SetParametro(0, regime);
    q.Executar();
    d().QEmitente.Abrir();
  }
  // The dialog over the product of that description, as the product list opens it.
  std::unique_ptr<TFAlteraProd> Abrir(const QString& descricao) {
    // Positions the shared product and tax-row queries on the product before the dialog is built.
    // The product's Codigo is read from the opened product query and bound to the tax-row query,
    // so that query must be opened first.
    TConsulta& p = d().QProdutos;
    p.SetSQL("select * from produtos where Descricao=:P0");
    p.SetParametro(0, descricao);
    p.Abrir();
    d().QTb_TributaProduto.SetSQL("select * from Tb_TribProduto with (noLock) where Id_Produto=:p0");
    d().QTb_TributaProduto.SetParametro(0, p.Campo("Codigo"));
    d().QTb_TributaProduto.Abrir();
    return std::make_unique<TFAlteraProd>(d(), nfe_, p.Campo("Codigo"), "2", QString::fromStdString(banco_.raiz()));
  }
  void NovaLinhaValida(TFAlteraProd& f, const QString& cfop, const QString& cst) {
    f.NovaLinha();
    f.MaskEdit1->setText(cfop);
    f.Edit1->setText(cst);
    f.Edit2->setText("18,5");
    f.Edit5->setText("1,65");
  }

  BancoDeTeste banco_;
  TVIZuNFe nfe_;
  RoteiroInstalado roteiro_;
};

TEST_F(AlteraProd, ChecagensDaLinhaFiscal) {
  // An empty mensagem means the row must be stored. Otherwise the single message expected when it
  // is refused.
  struct Caso {
    QString regime, cfop, cst, fcp, mensagem;  // "" message: stored
  };
  // 4.102 is registered yet refused, and 8.102 is not registered. CST 60 needs FCP and the total
  // rate. CST 101 under regime "0", or 00 under regime "1", diverges from the emitter's regime.
  const std::vector<Caso> casos = {
      {"0", "4.102", "00", "", "CFOP Inválido"},
      {"0", "8.102", "00", "", "CFOP Inválido"},
      {"0", "5.102", "60", "", "Necessário informar o %FCP e Alíquota Total"},
      {"0", "5.102", "101", "", "CST do Icms diverge do tipo de enquadramento do emitente\rconfirme se "
                                "\"normal\" ou \"simples Nacional\""},
      {"1", "5.102", "00", "", "CST do Icms diverge do tipo de enquadramento do emitente\rconfirme se "
                               "\"normal\" ou \"simples Nacional\""},
      {"0", "5.102", "10", "", ""},  // CST 10 is a valid code and is stored
      {"0", "5.102", "60", "2", ""},
      {"1", "5.102", "101", "", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE((c.regime + " " + c.cfop + " " + c.cst).toStdString());
    // Each case starts with no tax rows and a freshly opened dialog, so no case sees another's row
    // or edit state.
    Executar("delete from Tb_TribProduto");
    DefinirRegime(c.regime);
    auto f = Abrir("AGUA 20L");
    NovaLinhaValida(*f, c.cfop, c.cst);
    f->edpFCP->setText(c.fcp);
    if (c.mensagem.isEmpty()) {
      // Yes confirms the data and No declines copying to every product of the same NCM. The two
      // Oks answer "Id Produto 4" and the success message.
      roteiro_->respostas = {SimProd(), NaoProd(), OkProd(), OkProd()};
      f->ConfirmaLinha();
      EXPECT_EQ(PedidosProd(*roteiro_), (QStringList{"Confirma Dados", "Adiciona todos os produtos com o mesmo NCM?",
                                                     QString("Id Produto %1").arg(4),
                                                     "Processo finalizado com sucesso"}));
      TConsulta q(d(), "select * from Tb_TribProduto");
      q.Abrir();
      ASSERT_EQ(q.Quantidade(), 1);
      // The CST is stored with a "CST" prefix. RegimeTributacao is "1" only under regime "1", and
      // empty otherwise.
      EXPECT_EQ(q.Texto("Cst_Icms"), "CST" + c.cst);
      EXPECT_EQ(q.Texto("RegimeTributacao"), c.regime == "1" ? "1" : "");
      EXPECT_DOUBLE_EQ(q.Real("Aliq_Icms"), 18.5);
      EXPECT_EQ(q.Texto("Cst_Pis"), "pis00");
      EXPECT_EQ(q.Texto("vBCIcms"), "100");
      EXPECT_FALSE(f->PainelVisivel());
    } else {
      // A refused row stores nothing and stays in Inserindo. Cancelling asks for confirmation,
      // answered Yes, and the requests are cleared so the next case starts empty.
      roteiro_->respostas = {OkProd()};
      f->ConfirmaLinha();
      EXPECT_EQ(PedidosProd(*roteiro_), QStringList{c.mensagem});
      EXPECT_EQ(Contar("select count(*) as n from Tb_TribProduto"), 0);
      EXPECT_EQ(f->EstadoLinha(), TFAlteraProd::TEstado::Inserindo);
      roteiro_->respostas = {SimProd()};
      f->CancelaLinha();
      roteiro_->pedidos.clear();
    }
  }
}

// A tax row as the demonstration stores it: no revenue code, no seal, no
// operation type.
const char* const kLinhaDemonstracao =
    "insert into Tb_TribProduto (Id_produto, Cfop, Cst_Icms, Aliq_Icms, Aliq_IcmsFE, vBCIcms, ModBCIcms, Cst_Pis, "
    "Aliq_Pis, Cst_Cofins, Aliq_Cofins, Cst_IPI, Aliq_IPI, cEnqIPI, pFCP) values ((select Codigo from produtos "
    "where Descricao='AGUA 20L'), '5.102', 'CST00', 18, 12, 100, '3', 'pis01', 1.65, 'cof01', 7.6, 'ipi53', 0, "
    "'999', 0)";

// Every number field of a tax row and of the product's own data, typed key by
// key with each text a person may write: the field keeps what was typed, and
// the row stores what it shows as the sale screens read it, or the person is
// told which field refused it and nothing is stored.
TEST_F(AlteraProd, NumerosDigitadosGravadosComoMostradosOuRecusadosPeloNome) {
  DefinirRegime("0");
  Executar(kLinhaDemonstracao);
  Executar("update produtos set Preco=1 where Descricao='AGUA 20L'");
  auto f = Abrir("AGUA 20L");
  f->show();
  QApplication::setActiveWindow(f.get());
  // Reads one column back. For produtos it filters to "AGUA 20L"; the tax table holds only the
  // demonstration row.
  auto lido = [this](const char* tabela, const char* coluna) {
    TConsulta q(d(), QString("select %1 from %2").arg(coluna, tabela) +
                         (QString(tabela) == "produtos" ? " where Descricao='AGUA 20L'" : ""));
    q.Abrir();
    return q.Campo(coluna);
  };
  struct Campo {
    QLineEdit* campo;
    const char* nome;
    const char* coluna;
    bool inteiro = false;
    bool produto = false;
  };
  // ("% B. Cálculo" is set from the rate inside the state when the row is confirmed.)
  const Campo campos[] = {
      {f->Edit2, "Percentual de Venda No Estado", "Aliq_Icms"},
      {f->Edit3, "Percentual de Venda Fora Estado", "Aliq_IcmsFE"},
      {f->Edit12, "Cod. Receita", "codReceita", true},
      {f->edpFCP, "% FCP", "pFCP"},
      {f->edpST, "Alíquota Total", "pST"},
      {f->edRetido, "% ICMS Retido", "vPERCICMSRETST"},
      {f->edDestinatario, "% ICMS Destinatário", "VPERCICMSDESTST"},
      {f->edAdRem, "Alíquota Ad rem", "ad_rem"},
      {f->Edit5, "ALIQUOTA do PIS", "Aliq_Pis"},
      {f->Edit7, "ALIQUOTA do COFINS", "Aliq_Cofins"},
      {f->Edit9, "ALIQUOTA do IPI", "Aliq_IPI"},
      {f->edQtdeSelo, "Qtde Selo", "QtdeSeloIPI", true},
      {f->CampoProduto("PesoL"), "Peso líquido", "PesoL", false, true},
      {f->CampoProduto("pGLP"), "% do GLP", "pGLP", false, true},
      {f->CampoProduto("pGNn"), "% de Gás Nacional", "pGNn", false, true},
      {f->CampoProduto("pGNi"), "% de Gas Importado", "pGNi", false, true},
      {f->CampoProduto("vPart"), "Valor de Partida", "vPart", false, true},
      {f->CampoProduto("ICMS_Pauta"), "Valor da Pauta fiscal", "ICMS_Pauta", false, true},
  };
  // Every field is tried with every typed text. LidoComo gives the number the text should store,
  // read as an integer for integer fields, or nothing when the text must be refused.
  for (const Campo& c : campos) {
    for (const teste::TValorDigitado& x : teste::ValoresDigitados()) {
      SCOPED_TRACE(std::string(c.nome) + " <- " + x.digitado);
      const std::optional<Currency> valor = x.LidoComo(c.inteiro);
      const char* tabela = c.produto ? "produtos" : "Tb_TribProduto";
      const QVariant antes = lido(tabela, c.coluna);
      if (c.produto) {
        f->AlterarProduto();
      } else {
        f->AlterarLinha();
      }
      // MostrarCampo brings the field into view before DigitarSobre types over it key by key. The
      // field must then hold exactly what was typed.
      MostrarCampo(c.campo);
      teste::DigitarSobre(c.campo, x.digitado);
      EXPECT_EQ(c.campo->text(), x.digitado);
      // An accepted value needs Yes to the confirmation and Ok to the success message. A refused
      // one shows only the message naming the field.
      roteiro_->respostas = valor ? std::deque<QVariant>{SimProd(), OkProd()} : std::deque<QVariant>{OkProd()};
      if (c.produto) {
        f->GravarProduto();
      } else {
        f->ConfirmaLinha();
      }
      const QStringList pedidos = PedidosProd(*roteiro_);
      if (valor) {
        EXPECT_EQ(pedidos, (QStringList{c.produto ? "Confirma os dados" : "Confirma a Alteração ",
                                        "Processo finalizado com sucesso"}));
        EXPECT_DOUBLE_EQ(lido(tabela, c.coluna).toDouble(), valor->ToDouble());
        continue;
      }
      // A refusal names the field and repeats the typed text. The stored value stays as it was,
      // and focus returns to the field.
      ASSERT_EQ(pedidos.size(), 1);
      EXPECT_TRUE(pedidos[0].startsWith("Campo \"" + QString::fromUtf8(c.nome) + "\": '" + x.digitado + "'"))
          << pedidos[0].toStdString();
      EXPECT_EQ(lido(tabela, c.coluna), antes);
      EXPECT_EQ(QApplication::focusWidget(), c.campo);
      // Each refusal leaves edit mode before the next text. Cancelling a tax row asks a question
      // answered Yes; cancelling product data asks none here.
      if (c.produto) {
        f->CancelarProduto();
      } else {
        roteiro_->respostas = {SimProd()};
        f->CancelaLinha();
        roteiro_->pedidos.clear();
      }
    }
  }
}

// The demonstration's row, changed and confirmed without touching a field:
// stored as it was (its empty revenue code is no number refused); only the
// operation type it lacked is written as 0.
TEST_F(AlteraProd, LinhaConfirmadaSemMudancaFicaComoEra) {
  // The demonstration row has no codReceita, seal or operation type. Confirming it untouched must
  // keep every listed column, and only idTipoOperacao becomes 0.
  DefinirRegime("0");
  Executar(kLinhaDemonstracao);
  auto linha = [this] {
    TConsulta q(d(), "select * from Tb_TribProduto");
    q.Abrir();
    QVariantMap m;
    for (const char* c : {"Cfop", "Cst_Icms", "Aliq_Icms", "Aliq_IcmsFE", "vBCIcms", "ModBCIcms", "codReceita",
                          "Cst_Pis", "Aliq_Pis", "Cst_Cofins", "Aliq_Cofins", "Cst_IPI", "Aliq_IPI", "cEnqIPI",
                          "pFCP", "pST", "vPERCICMSRETST", "VPERCICMSDESTST", "ad_rem", "QtdeSeloIPI"}) {
      m.insert(c, q.Campo(c));
    }
    return m;
  };
  const QVariantMap antes = linha();
  auto f = Abrir("AGUA 20L");
  f->AlterarLinha();
  roteiro_->respostas = {SimProd(), OkProd()};
  f->ConfirmaLinha();
  EXPECT_EQ(PedidosProd(*roteiro_), (QStringList{"Confirma a Alteração ", "Processo finalizado com sucesso"}));
  EXPECT_EQ(linha(), antes);
  EXPECT_EQ(Contar("select count(*) as n from Tb_TribProduto where idTipoOperacao=0"), 1);
}

// With Yes to the same-NCM question, one row is stored for each of the three gas products. The
// panel stays visible, and the grid shows only this product's row.
TEST_F(AlteraProd, MesmoNCMUmaLinhaPorProdutoESemCFOPRepetido) {
  auto f = Abrir("GAS P13");
  NovaLinhaValida(*f, "5.102", "00");
  roteiro_->respostas = {SimProd(), SimProd(), OkProd()};
  f->ConfirmaLinha();
  EXPECT_EQ(PedidosProd(*roteiro_), (QStringList{"Confirma Dados", "Adiciona todos os produtos com o mesmo NCM?",
                                                 "Processo finalizado com sucesso"}));
  EXPECT_TRUE(f->PainelVisivel());
  EXPECT_EQ(Contar("select count(*) as n from Tb_TribProduto"), 3);
  EXPECT_EQ(Contar("select count(distinct Id_produto) as n from Tb_TribProduto where Cfop='5.102' and "
                   "Aliq_Icms=18.5 and Id_produto in (select Codigo from produtos where NCM='27111910')"),
            3);
  EXPECT_EQ(f->Grade->rowCount(), 1);

  // a second row of the same CFOP and regime is refused, for one product or all
  NovaLinhaValida(*f, "5.102", "00");
  // A second 5.102 row for the same product is refused, and the count stays at 3.
  roteiro_->respostas = {OkProd()};
  f->ConfirmaLinha();
  EXPECT_EQ(PedidosProd(*roteiro_), QStringList{"Já existe parâmetro fiscal do CFOP 5.102 para este produto"});
  EXPECT_EQ(Contar("select count(*) as n from Tb_TribProduto"), 3);
  roteiro_->respostas = {SimProd()};
  f->CancelaLinha();
  roteiro_->pedidos.clear();

  // a change keeps the row's own CFOP
  f->AlterarLinha();
  EXPECT_EQ(f->MaskEdit1->text(), "5.102");
  EXPECT_EQ(f->Edit2->text(), "18,5");
  f->Edit3->setText("12");
  roteiro_->respostas = {SimProd(), OkProd()};
  f->ConfirmaLinha();
  EXPECT_EQ(PedidosProd(*roteiro_), (QStringList{"Confirma a Alteração ", "Processo finalizado com sucesso"}));
  EXPECT_EQ(Contar("select count(*) as n from Tb_TribProduto where Aliq_IcmsFE=12 and idTipoOperacao=0"), 1);

  // Deleting removes only this product's row, so 3 rows become 2 and the other gas products keep
  // theirs.
  roteiro_->respostas = {SimProd()};
  f->ExcluirLinha();
  EXPECT_EQ(Contar("select count(*) as n from Tb_TribProduto"), 2);
}

// 5.405 is not in CADCFOP. Answering No keeps the insert going, and closing is refused while it
// lasts. Two Yes answers to a second SairCFOP cancel it, hide the panel and clear the CST.
TEST_F(AlteraProd, CFOPNaoCadastradoEFecharDuranteEdicao) {
  auto f = Abrir("AGUA 20L");
  f->NovaLinha();
  f->MaskEdit1->setText("5.405");
  roteiro_->respostas = {NaoProd()};
  f->SairCFOP();
  EXPECT_EQ(PedidosProd(*roteiro_), QStringList{"CFOP não localizado ou não informado.\rCancela Operação"});
  EXPECT_EQ(f->EstadoLinha(), TFAlteraProd::TEstado::Inserindo);
  roteiro_->respostas = {OkProd()};
  EXPECT_FALSE(f->close());
  EXPECT_EQ(PedidosProd(*roteiro_), QStringList{"Antes de sair, salve ou cancele"});
  roteiro_->respostas = {SimProd(), SimProd()};
  f->SairCFOP();
  EXPECT_EQ(f->EstadoLinha(), TFAlteraProd::TEstado::Navegando);
  EXPECT_FALSE(f->PainelVisivel());
  EXPECT_TRUE(f->Edit1->text().isEmpty());
}

TEST_F(AlteraProd, DadosDoProdutoPautaEGLP) {
  // Saving product data outside editing is refused with one message.
  auto f = Abrir("GAS P13");
  roteiro_->respostas = {OkProd()};
  f->GravarProduto();
  EXPECT_EQ(PedidosProd(*roteiro_), QStringList{"Você não está no modo de Edição de dados"});

  struct Caso {
    QString pauta, anp, glp, mensagem;
  };
  // Pauta 100 equals the price of 100 and is refused. ANP 210203001 needs every gas percentage and
  // vPart, which the last case fills with 60, 30, 10 and 2,5.
  const std::vector<Caso> casos = {
      {"100", "", "", "O valor da pauta fiscal não pode ser MENOR ou IGUAL ao preço de VendaOperação CANCELADA"},
      {"0", "210203001", "", "Para código ANP 210203001, necessário preencher todos os campos de percentuais e valores"},
      {"0", "210203001", "60", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem.toStdString());
    // A refused save leaves the dialog in editing, so AlterarProduto is called only when the
    // dialog is back to navigating.
    if (f->EstadoProduto() == TFAlteraProd::TEstado::Navegando) f->AlterarProduto();
    EXPECT_EQ(f->CampoProduto("UnTrib")->text(), "KG");
    f->CampoProduto("ICMS_Pauta")->setText(c.pauta);
    f->CampoProduto("Cod_Anp")->setText(c.anp);
    f->CampoProduto("pGLP")->setText(c.glp);
    f->CampoProduto("pGNn")->setText(c.glp.isEmpty() ? "" : "30");
    f->CampoProduto("pGNi")->setText(c.glp.isEmpty() ? "" : "10");
    f->CampoProduto("vPart")->setText(c.glp.isEmpty() ? "" : "2,5");
    if (c.mensagem.isEmpty()) {
      roteiro_->respostas = {SimProd(), OkProd()};
      f->GravarProduto();
      EXPECT_EQ(PedidosProd(*roteiro_), (QStringList{"Confirma os dados", "Processo finalizado com sucesso"}));
    } else {
      roteiro_->respostas = {OkProd()};
      f->GravarProduto();
      EXPECT_EQ(PedidosProd(*roteiro_), QStringList{c.mensagem});
    }
  }
  // One row proves the last case stored pGLP, vPart, the ANP code and UnTrib "KG" together.
  EXPECT_EQ(Contar("select count(*) as n from produtos where Descricao='GAS P13' and pGLP=60 and vPart=2.5 and "
                   "UnTrib='KG' and Cod_Anp='210203001'"),
            1);
}

// A supplier NF-e whose comb group carries pGLP 65.5, pGNn 24.5, pGNi 10 and vPart 3.25 for ANP
// 210203001.
const char* kNotaFornecedor = R"(<?xml version="1.0" encoding="UTF-8"?>
<nfeProc versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe"><NFe xmlns="http://www.portalfiscal.inf.br/nfe">
<infNFe versao="4.00" Id="NFe35200111222333000181550010000000011000000010">
<ide><cUF>35</cUF><cNF>00000001</cNF><natOp>VENDA</natOp><mod>55</mod><serie>1</serie><nNF>1</nNF>
<dhEmi>2020-01-10T10:00:00-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp>
<tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal><indPres>1</indPres>
<procEmi>0</procEmi><verProc>1</verProc></ide>
<det nItem="1"><prod><cProd>1</cProd><cEAN>SEM GTIN</cEAN><xProd>GLP P13</xProd><NCM>27111910</NCM><CFOP>5102</CFOP>
<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>100.00</vUnCom><vProd>100.00</vProd><cEANTrib>SEM GTIN</cEANTrib>
<uTrib>KG</uTrib><qTrib>13.0000</qTrib><vUnTrib>7.69</vUnTrib><indTot>1</indTot>
<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>65.5000</pGLP><pGNn>24.5000</pGNn>
<pGNi>10.0000</pGNi><vPart>3.25</vPart><UFCons>SP</UFCons></comb></prod></det>
<total><ICMSTot><vProd>100.00</vProd><vNF>100.00</vNF></ICMSTot></total>
</infNFe></NFe></nfeProc>
)";

TEST_F(AlteraProd, GLPDaNotaDoFornecedorAtualizaOMesmoNCMOuNada) {
  const std::string xml = banco_.raiz() + "fornecedor-nfe.xml";
  std::ofstream(xml) << kNotaFornecedor;
  const std::string lixo = banco_.raiz() + "lixo.xml";
  std::ofstream(lixo) << "isto nao e uma nota";

  auto f = Abrir("GAS P13");
  // The script answers the file chooser with the non-note file, then Ok to "Arquivo NFe Inválido".
  // The fields stay at "0,00" and the update button stays disabled.
  roteiro_->respostas = {QString::fromStdString(lixo), OkProd()};
  f->LocalizarNFe();
  EXPECT_EQ(PedidosProd(*roteiro_), (QStringList{"", "Arquivo NFe Inválido"}));
  EXPECT_EQ(f->edtpGLP->text(), "0,00");
  EXPECT_FALSE(f->SpeedButton2->isEnabled());

  // Read values are shown with comma decimals and trailing zeros dropped: "65.5000" becomes "65,5"
  // and "10.0000" becomes "10".
  roteiro_->respostas = {QString::fromStdString(xml)};
  f->LocalizarNFe();
  EXPECT_EQ(roteiro_->pedidos.front().titulo, "Selecione a NFE");
  roteiro_->pedidos.clear();
  EXPECT_EQ(f->edtpGLP->text(), "65,5");
  EXPECT_EQ(f->edtpGNn->text(), "24,5");
  EXPECT_EQ(f->edtpGNi->text(), "10");
  EXPECT_EQ(f->edtvPart->text(), "3,25");
  ASSERT_TRUE(f->SpeedButton2->isEnabled());

  // a failure on the third product of the NCM leaves every product as it was
  Executar("create trigger falha_glp before update on produtos when new.Descricao = 'GAS P90' "
           "begin select raise(abort, 'falha'); end");
  // The trigger aborts the update of GAS P90, the third product of the NCM. Afterwards no product
  // has pGLP and no transaction is left open.
  roteiro_->respostas = {SimProd(), OkProd()};
  f->AtualizarDados();
  EXPECT_EQ(PedidosProd(*roteiro_),
            (QStringList{"Atualiza todos os produtos com mesmo NCM? ", "Erro ao processar atualização"}));
  EXPECT_EQ(Contar("select count(*) as n from produtos where pGLP is not null"), 0);
  EXPECT_FALSE(d().EmTransacao());

  // Without the trigger, all three gas products get the values, and the water product of the other
  // NCM keeps pGLP null.
  Executar("drop trigger falha_glp");
  roteiro_->respostas = {SimProd(), OkProd()};
  f->AtualizarDados();
  EXPECT_EQ(PedidosProd(*roteiro_),
            (QStringList{"Atualiza todos os produtos com mesmo NCM? ", "Processo finalizado com sucesso"}));
  EXPECT_EQ(Contar("select count(*) as n from produtos where pGLP=65.5 and pGNn=24.5 and pGNi=10 and vPart=3.25"), 3);
  EXPECT_EQ(Contar("select count(*) as n from produtos where NCM='22011000' and pGLP is null"), 1);
}

// Four products, listed by description. "GAS P_3" as a whole match finds GAS P13, so "_" matches
// any one character. Empty text finds 0 rows as a whole match and all 4 when containing.
TEST_F(AlteraProd, ListaFiltroEVoltaATodosAoFecharATributacao) {
  TFProdutos lista(d());
  EXPECT_EQ(lista.DBGrid2->rowCount(), 4);
  EXPECT_EQ(lista.DBGrid2->item(0, 0)->text(), "AGUA 20L");  // ordered by description
  struct Caso {
    int escolha;  // 1 whole, 2 starting, 3 containing
    QString texto;
    int linhas;
  };
  const std::vector<Caso> casos = {{3, "P", 3}, {3, "", 4}, {2, "GAS", 3}, {2, "P13", 0},
                                   {1, "GAS P13", 1}, {1, "GAS", 0}, {1, "GAS P_3", 1}, {1, "", 0}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto.toStdString());
    // The hook replaces showing the filter dialog: the test fills it, picks the choice and clicks
    // BitBtn2.
    lista.mostrarFiltro = [&](TFFiltroProd& filtro) {
      filtro.Edit1->setText(c.texto);
      (c.escolha == 1 ? filtro.RB1 : c.escolha == 2 ? filtro.RB2 : filtro.RB3)->setChecked(true);
      filtro.BitBtn2->click();
    };
    lista.AbrirFiltro();
    EXPECT_EQ(lista.DBGrid2->rowCount(), c.linhas);
  }
  lista.mostrarFiltro = [&](TFFiltroProd& filtro) {
    filtro.Edit1->setText("P45");
    filtro.BitBtn2->click();
  };
  lista.AbrirFiltro();
  ASSERT_EQ(lista.DBGrid2->rowCount(), 1);
  int produto = 0;
  // The hook records how many parameters the shared tax query holds when the dialog opens,
  // expected to be 1. After it returns, the list shows all four products again.
  lista.mostrarTributacao = [&](QWidget*, const QVariant& codigo) {
    produto = d().QTb_TributaProduto.QuantidadeParametros();
    TFAlteraProd f(d(), nfe_, codigo, "2", QString::fromStdString(banco_.raiz()));
    EXPECT_EQ(f.windowTitle(), "PRODUTO : GAS P45");
  };
  lista.AbrirTributacao();
  EXPECT_EQ(produto, 1);
  EXPECT_EQ(lista.DBGrid2->rowCount(), 4);
}

// The tax rows' grid keeps its rows' keys: a sale screen's builder reads
// the shared tax-row query of another product (as it does for each item)
// while the dialog is open, and the row changed or deleted is the one
// picked in the grid.
TEST_F(AlteraProd, LinhaFiscalEscolhidaDepoisDeOutraJanelaReabrirAConsulta) {
  // AGUA 20L and GAS P13 each get a 5.102 and a 6.102 row, so the water dialog's grid starts with
  // 2 rows.
  DefinirRegime("0");
  Executar("insert into CADCFOP (CFOP, Descricao) values ('6.102', 'VENDA FORA')");
  const auto codigo = [&](const QString& descricao) {
    TConsulta q(d(), "select Codigo from produtos where Descricao=:P0");
    q.SetParametro(0, descricao);
    q.Abrir();
    return q.Inteiro("Codigo");
  };
  for (const auto& [produto, cfop] : std::vector<std::pair<QString, QString>>{
           {"AGUA 20L", "5.102"}, {"AGUA 20L", "6.102"}, {"GAS P13", "5.102"}, {"GAS P13", "6.102"}}) {
    TConsulta q(d(), "insert into Tb_TribProduto (Id_produto, Cfop, Cst_Icms, Aliq_Icms, Aliq_IcmsFE, vBCIcms, "
                     "ModBCIcms, codReceita, Cst_Pis, Aliq_Pis, Cst_Cofins, Aliq_Cofins, Cst_IPI, Aliq_IPI) values "
                     "(:P0, :P1, 'CST00', 18, 12, 100, '3', 0, 'pis01', 1.65, 'cof01', 7.6, 'ipi99', 0)");
    q.SetParametro(0, codigo(produto));
    q.SetParametro(1, cfop);
    q.Executar();
  }
  auto f = Abrir("AGUA 20L");
  ASSERT_EQ(f->Grade->rowCount(), 2);
  // Points the shared tax-row query at GAS P13's rows in descending CFOP order. The dialog must
  // still change or delete the row picked in its own grid.
  const auto outraJanela = [&] {
    TConsulta& t = d().QTb_TributaProduto;
    t.SetSQL("Select * from Tb_TribProduto with (noLock) where Id_produto=:P0 order by Cfop desc");
    t.SetParametro(0, codigo("GAS P13"));
    t.Abrir();
  };
  // The grid's order is not assumed; the row showing 6.102 is looked up.
  const int linha6102 = f->Grade->item(0, 0)->text() == "6.102" ? 0 : 1;

  outraJanela();
  f->Grade->setCurrentCell(linha6102, 0);
  f->AlterarLinha();
  EXPECT_EQ(f->MaskEdit1->text(), "6.102");
  f->Edit2->setText("17");
  roteiro_->respostas = {SimProd(), OkProd()};
  f->ConfirmaLinha();
  EXPECT_EQ(PedidosProd(*roteiro_), (QStringList{"Confirma a Alteração ", "Processo finalizado com sucesso"}));
  // Only water's 6.102 row gets 17; the total of one row with 17 shows GAS P13's rows untouched.
  EXPECT_EQ(Contar(QString("select count(*) as n from Tb_TribProduto where Aliq_Icms=17 and Cfop='6.102' and "
                           "Id_produto=%1").arg(codigo("AGUA 20L"))),
            1);
  EXPECT_EQ(Contar("select count(*) as n from Tb_TribProduto where Aliq_Icms=17"), 1);

  outraJanela();
  f->Grade->setCurrentCell(linha6102, 0);
  roteiro_->respostas = {SimProd()};
  // Deleting removes water's 6.102 row only. Three rows remain, and the grid keeps 5.102.
  f->ExcluirLinha();
  EXPECT_EQ(Contar(QString("select count(*) as n from Tb_TribProduto where Id_produto=%1 and Cfop='6.102'")
                       .arg(codigo("AGUA 20L"))),
            0);
  EXPECT_EQ(Contar("select count(*) as n from Tb_TribProduto"), 3);
  ASSERT_EQ(f->Grade->rowCount(), 1);
  EXPECT_EQ(f->Grade->item(0, 0)->text(), "5.102");
}

}  // namespace
}  // namespace vizu
