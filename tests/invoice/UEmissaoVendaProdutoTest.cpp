// The product-sale road end to end on a seeded SQLite database, with a fixed
// clock and random source, against the local tax authority: a sale of 4
// units at 10.00 (CFOP 5.102) authorised, recorded, filed and printed; the
// same sale answered 110, 204, 539 and 234, and a connection dropped after
// the authority took the batch, settled afterwards by the protocol query.
#include "danfe/VIZuLayoutsPadrao.h"
#include "invoice/UEmissaoVendaProduto.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "app/AplicacaoTeste.h"
#include "app/data/UDados.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/fiscal/UPreparacaoNFe.h"
#include "app/shell/UCamposTela.h"
#include "autoridade/VIZuAutoridadeLocal.h"
#include "autoridade/VIZuAutoridadeRegras.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UNotaPendenteVenda.h"
#include "invoice/UValoresItem.h"
#include "invoice/VendaTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeValidarRegras.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using namespace literais;
using teste::Pki;

// The DANFE of the emission, printed into a PDF file per print.
class DanfePdfVenda : public TVIZuNFeDANFEFR {
 public:
  std::string pasta;
  int impressoes = 0;
  void ImprimirDANFE(const TNFe* nfe) override {
    ++impressoes;
    std::ofstream f(pasta + "/danfe" + std::to_string(impressoes) + ".pdf", std::ios::binary);
    ImprimirDANFEPDF(f, nfe);
  }
};

struct AvisoVenda {
  QString motivo;
  QStringList solucao;
};

using teste::SemearVendaProduto;
using teste::VendaDeQuatroUnidades;

class EmissaoVendaProdutoE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    SemearVendaProduto(banco_.dados());
    pasta_ = teste::PastaTemporaria();
    sefaz_ = std::make_unique<autoridade::TAutoridadeLocal>(teste::ConfiguracaoAutoridade());
    sefaz_->Iniciar();
    tabela_ = "[NFe_SP_H]\n"
              "NfeAutorizacao_4.00=" + sefaz_->URL("/ws/autorizacao") + "\n" +
              "NFeRetAutorizacao_4.00=" + sefaz_->URL("/ws/retautorizacao") + "\n" +
              "NfeConsultaProtocolo_4.00=" + sefaz_->URL("/ws/consulta") + "\n";
    sefaz_->CarregarTabela(tabela_);
    danfe_.pasta = pasta_;
    // 2024-03-10 12:00 in São Paulo, the authority's own clock.
    montador_.Relogio = [] { return QDateTime(QDate(2024, 3, 10), QTime(12, 0)); };
    montador_.Aleatorio = [this] { return Aleatorio_; };
    emissao_.DanfeEmissao = &danfe_;
    // The report layout the settings name (ConfigNfe.LocalRave).
    banco_.dados().ConsultaConfgNota();
    const std::string layout = banco_.dados().QConfAmbiente.Texto("LocalRave").toStdString();
    fs::create_directories(fs::path(layout).parent_path());
    teste::GravarArquivo(layout, std::string(relatorio::LayoutPadrao("DANFeRetrato.fr3")));
    emissao_.DefinirLayout = [this](const std::string& f) { danfe_.SetFastFile(f); };
    emissao_.ArquivoOpcoesDanfe = pasta_ + "/vizu.ini";
    emissao_.PastaPrograma = pasta_ + "/";
    emissao_.Tela.AvisoErro = [this](const QString& m, const QStringList& s) { avisos_.push_back({m, s}); };
    emissao_.Tela.finalizaForm = [this](const QString& n) { finalizados_.push_back(n); };
  }
  void TearDown() override {
    sefaz_.reset();
    fs::remove_all(pasta_);
  }

  // The component as the preparation leaves it, pointed at the local
  // authority and signing with the test certificate's file.
  void Preparar() {
    preparacao_.getPrepararAmbiente();
    auto& conf = nfe_.Configuracoes();
    conf.WebServices().SetParams(DividirTexto(U'\n', tabela_));
    conf.Geral().SetSSLCryptLib(cryOpenSSL);
    conf.Geral().SetSSLHttpLib(httpOpenSSL);
    conf.Certificados().SetArquivoPFX(Pki().cnpj.pfx);
    conf.Certificados().SetSenha(teste::PKITeste::kSenha);
    conf.WebServices().AguardarConsultaRet = 0;
    conf.WebServices().SetIntervaloTentativas(0);
    nfe_.SSL().CAFile = Pki().caPem;
    nfe_.Relogio = [] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); };
  }

  // Rows of VendaNfe, ordered by id: status, key.
  std::vector<std::pair<int, QString>> LinhasVenda() {
    TConsulta q(banco_.dados(), "select Status, chaveNfe from VendaNfe order by id");
    q.Abrir();
    std::vector<std::pair<int, QString>> r;
    for (q.Primeiro(); !q.Eof(); q.Proximo()) r.emplace_back(q.Inteiro("Status"), q.Texto("chaveNfe"));
    return r;
  }
  int ProximoNumero() {
    TConsulta q(banco_.dados(), "select NumeroNFHomolg from Emitente");
    q.Abrir();
    return q.Inteiro("NumeroNFHomolg");
  }

  teste::BancoDeTeste banco_;
  std::string pasta_;
  std::string tabela_;
  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz_;
  TVIZuNFe nfe_;
  DanfePdfVenda danfe_;
  std::function<QString()> ambiente_ = [] { return QStringLiteral("2"); };
  TPreparacaoNFe preparacao_{nfe_, banco_.dados(), ambiente_};
  TMontadorNFeVenda montador_{nfe_, banco_.dados(), ambiente_};
  TEmissaoVendaProduto emissao_{nfe_, banco_.dados(), montador_, [this] { Preparar(); }, ambiente_};
  std::vector<AvisoVenda> avisos_;
  std::vector<QString> finalizados_;
  int Aleatorio_ = 500;
};

std::string ValorDe(const std::string& xml, const std::string& tag) {
  const std::regex r("<" + tag + ">([^<]*)</" + tag + ">");
  std::smatch m;
  return std::regex_search(xml, m, r) ? m[1].str() : std::string("<ausente>");
}

TEST_F(EmissaoVendaProdutoE2E, NotaAutorizadaGravadaArquivadaEImpressa) {
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  ASSERT_TRUE(emissao_.Emitir(venda));

  // The only question was the confirmation.
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, QString::fromUtf8("CONFIRMA EMISSÃO"));
  EXPECT_TRUE(avisos_.empty());
  EXPECT_EQ(emissao_.Resultado().cStat, 100);

  TConsulta v(banco_.dados(), "select * from VendaNfe");
  v.Abrir();
  ASSERT_EQ(v.Quantidade(), 1);
  EXPECT_EQ(v.Inteiro("numNota"), 1);
  EXPECT_EQ(v.Inteiro("Status"), 100);
  EXPECT_FALSE(v.Texto("Protocolo").isEmpty());
  EXPECT_FALSE(v.Texto("DigestValue").isEmpty());
  EXPECT_DOUBLE_EQ(v.Real("Valor"), 40.0);
  EXPECT_EQ(v.Texto("Usuario"), "MARIA");
  EXPECT_EQ(v.Texto("cfop"), "5.102");
  EXPECT_EQ(v.Texto("ambiente"), "2");
  const QString chave = v.Texto("chaveNfe");
  TConsulta i(banco_.dados(), "select * from ItensVendaNfe");
  i.Abrir();
  ASSERT_EQ(i.Quantidade(), 1);
  EXPECT_DOUBLE_EQ(i.Real("Qtde"), 4.0);
  EXPECT_EQ(i.Texto("EmitenteNota"), teste::BancoDeTeste::kCnpj);
  EXPECT_EQ(i.Texto("AmbienteNota"), "2");
  EXPECT_EQ(ProximoNumero(), 2);
  ASSERT_EQ(finalizados_.size(), 1u);
  EXPECT_EQ(finalizados_[0], "000000002");

  // The authorised document in the issuer's month folder.
  const QString arquivo = RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)) + chave + "-nfe.xml";
  ASSERT_TRUE(QFileInfo::exists(arquivo)) << arquivo.toStdString();
  const std::string xml = teste::LerArquivo(arquivo.toStdString());
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
  std::string saida;
  EXPECT_EQ(teste::Executar("xmllint --noout --schema '" + teste::PastaSchemas() + "/procNFe_v4.00.xsd' '" +
                                arquivo.toStdString() + "'",
                            &saida),
            0)
      << saida;
  EXPECT_EQ(teste::Executar("xmlsec1 --verify --trusted-pem " + Pki().caPem +
                                " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe"
                                " --node-xpath \"(//*[local-name()='Signature'])[1]\" '" +
                                arquivo.toStdString() + "'",
                            &saida),
            0)
      << saida;
  // By hand: ICMS 18% of 40.00, PIS 1.65%, COFINS 7.6%, approximate taxes
  // (13.45% federal + 18% state) of 40.00.
  const std::string total = xml.substr(xml.find("<ICMSTot>"));
  EXPECT_EQ(ValorDe(total, "vICMS"), "7.20");
  EXPECT_EQ(ValorDe(total, "vPIS"), "0.66");
  EXPECT_EQ(ValorDe(total, "vCOFINS"), "3.04");
  EXPECT_EQ(ValorDe(total, "vNF"), "40.00");
  EXPECT_EQ(ValorDe(total, "vTotTrib"), "12.58");

  // One DANFE, of this note.
  ASSERT_EQ(danfe_.impressoes, 1);
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext '" + pasta_ + "/danfe1.pdf' -", &texto), 0) << texto;
  EXPECT_NE(texto.find("DANFE"), std::string::npos) << texto;
}

// Each answer of the authority and what it leaves: the note's one row, the
// next number (taken before the send, whatever the answer), the notice and
// whether the screen was reset.
TEST_F(EmissaoVendaProdutoE2E, RespostasDaAutoridade) {
  const QStringList reenvia = {QString::fromUtf8("Localize a Nota na relação e clique no ícone reenvia.")};
  const struct {
    int cStat;
    std::vector<int> status;  // VendaNfe rows, in order
    int avanco;  // of the next number
    bool aviso;
    QStringList solucao;
    bool finalizado;
  } casos[] = {
      {110, {110}, 1, false, {}, true},
      {204, {11}, 1, true, reenvia, true},
      {539, {11}, 1, true, reenvia, true},
      // The notice asks for the resend: the row waits for it, pending.
      {234, {11}, 1, true, QStringList{QStringLiteral("Feche o Emissor.")} + reenvia, false},
      // The number was voided at the authority: marked so, never taken again.
      {206, {102}, 1, true,
       QStringList{QStringLiteral("O número %1 está inutilizado na SEFAZ."),
                   QStringLiteral("Clique em Emitir novamente: a nota receberá outro número.")},
       false},
  };
  int numero = 10;
  // A case that leaves its note pending on the road: the next case's
  // "Emitir" first tells that the note's row (deleted below) is not the sale's.
  bool pendente = false;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cStat);
    // A number of its own per case: the authority remembers every key.
    ++numero;
    TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
    TConsulta(banco_.dados(), QStringLiteral("update Emitente set NumeroNFHomolg=%1").arg(numero)).Executar();
    banco_.dados().QEmitente.Abrir();
    avisos_.clear();
    finalizados_.clear();
    danfe_.impressoes = 0;
    sefaz_->LimparRoteiros();
    autoridade::TRoteiro r;
    r.cStatItens = {c.cStat};
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, r);
    teste::RoteiroInstalado roteiro;
    if (pendente) roteiro->respostas.push_back(QVariant::fromValue(TResultadoModal::Ok));
    roteiro->respostas.push_back(QVariant::fromValue(TResultadoModal::Sim));
    TDadosVendaProduto venda = VendaDeQuatroUnidades();
    venda.numeroNota = QString::number(numero).rightJustified(9, '0');
    ASSERT_TRUE(emissao_.Emitir(venda));
    EXPECT_EQ(roteiro->pedidos.size(), pendente ? 2u : 1u);
    pendente = c.status == std::vector<int>{11} && !c.finalizado;
    EXPECT_EQ(emissao_.Resultado().cStat, c.cStat);
    std::vector<int> status;
    for (const auto& [s, chave] : LinhasVenda()) status.push_back(s);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(ProximoNumero(), numero + c.avanco);
    EXPECT_EQ(danfe_.impressoes, 0);
    ASSERT_EQ(avisos_.size(), c.aviso ? 1u : 0u);
    if (c.aviso) {
      EXPECT_EQ(avisos_[0].solucao.join('|').toStdString(),
                c.solucao.join('|').arg(QString::number(numero).rightJustified(9, '0')).toStdString());
      EXPECT_TRUE(avisos_[0].motivo.contains(QString::number(c.cStat))) << avisos_[0].motivo.toStdString();
    }
    EXPECT_EQ(finalizados_.size(), c.finalizado ? 1u : 0u);
  }
}

// The connection drops after the authority took the batch: the note's row
// stays, and the protocol query later records it as authorised.
TEST_F(EmissaoVendaProdutoE2E, ConexaoPerdidaDepoisDoRecebimento) {
  autoridade::TRoteiro r;
  r.Falha = autoridade::TFalha::Descartar;
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, r);
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  ASSERT_TRUE(emissao_.Emitir(venda));
  EXPECT_FALSE(emissao_.Resultado().erroEnvio.isEmpty());
  const auto linhas = LinhasVenda();
  ASSERT_EQ(linhas.size(), 1u);
  // Marked for the resend: leaving the program keeps it, and its number is
  // never taken again.
  EXPECT_EQ(linhas[0].first, 11);
  EXPECT_EQ(ProximoNumero(), 2);
  ASSERT_EQ(avisos_.size(), 1u);
  EXPECT_EQ(avisos_[0].motivo, emissao_.Resultado().erroEnvio);
  EXPECT_EQ(avisos_[0].solucao, (QStringList{QString(), QString()}));

  // The protocol query settles the recorded row.
  const QString chave = linhas[0].second;
  Preparar();
  nfe_.Consultar(chave.toStdString());
  const TNFeConsulta& c = nfe_.WebServices().Consulta();
  ASSERT_EQ(c.cStat(), 100);
  AtualizaStatusNota(banco_.dados(), c.cStat(), QString::fromStdString(c.XMotivo()),
                     QString::fromStdString(c.Protocolo()), "MARIA", chave,
                     QString::fromStdString(c.protNFe().digVal));
  EXPECT_EQ(LinhasVenda()[0].first, 100);
}

// Answering No leaves no trace.
TEST_F(EmissaoVendaProdutoE2E, NaoConfirmarNaoDeixaRastro) {
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Nao)};
  bool habilitado = true;
  emissao_.Tela.HabilitarEmitir = [&](bool b) { habilitado = b; };
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  EXPECT_FALSE(emissao_.Emitir(venda));
  EXPECT_TRUE(habilitado);
  EXPECT_TRUE(LinhasVenda().empty());
  EXPECT_EQ(sefaz_->TotalRegistros(), 0u);
  EXPECT_FALSE(QDir(RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10))).exists());
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// A fractional quantity is stored whole, and the note's value is its total.
TEST_F(EmissaoVendaProdutoE2E, QuantidadeFracionariaGuardadaInteira) {
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  venda.itens = {{1, "PRODUTO TESTE", 2.75_moeda, 10, 27.5_moeda, 0, {}, {}, "5.102"}};
  venda.frete = "2,50";
  ASSERT_TRUE(emissao_.Emitir(venda));
  EXPECT_EQ(emissao_.Resultado().cStat, 100);
  TConsulta i(banco_.dados(), "select Qtde from ItensVendaNfe");
  i.Abrir();
  EXPECT_DOUBLE_EQ(i.Real("Qtde"), 2.75);
  TConsulta v(banco_.dados(), "select Valor from VendaNfe");
  v.Abrir();
  EXPECT_DOUBLE_EQ(v.Real("Valor"), 30.0);
}

// The items' descriptions are stored in the note's rows as the note
// carries them (the sales report groups by that text): the longest the
// note takes, 120, stored and read back whole where the column holds it;
// else the emission stops before anything is stored or sent, naming the
// item. Two products that differ only after the 50th character stay two.
TEST_F(EmissaoVendaProdutoE2E, DescricaoDoItemGuardadaInteiraOuRecusadaAntesDeGravar) {
  teste::RoteiroInstalado roteiro;
  const QString comum = QString("PRODUTO DE DESCRICAO LONGA PARA O RELATORIO DE VENDAS ");
  const QString a = (comum + "MODELO A ").leftJustified(120, 'A');
  const QString b = (comum + "MODELO B ").leftJustified(120, 'B');
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  venda.itens = {{1, a, 2, 10, 20, 0, {}, {}, "5.102"}, {1, b, 2, 10, 20, 0, {}, {}, "5.102"}};
  const int largura = LarguraDaColuna(u"ItensVendaNfe", u"Descricao");
  if (largura >= 120) {
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
    ASSERT_TRUE(emissao_.Emitir(venda));
    EXPECT_EQ(emissao_.Resultado().cStat, 100);
    TConsulta i(banco_.dados(), "select Descricao from ItensVendaNfe order by id");
    i.Abrir();
    ASSERT_EQ(i.Quantidade(), 2);
    EXPECT_EQ(i.Texto("Descricao"), a);
    i.Proximo();
    EXPECT_EQ(i.Texto("Descricao"), b);
  } else {
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
    EXPECT_THROW(emissao_.Emitir(venda), EAbortSilencioso);
    ASSERT_EQ(roteiro->pedidos.size(), 1u);
    EXPECT_EQ(roteiro->pedidos[0].mensagem.texto, MensagemTextoLongo("DESCRIÇÃO do item 1", a, largura));
    EXPECT_TRUE(LinhasVenda().empty());
    TConsulta i(banco_.dados(), "select count(*) as n from ItensVendaNfe");
    i.Abrir();
    EXPECT_EQ(i.Inteiro("n"), 0);
    EXPECT_EQ(sefaz_->TotalRegistros(), 0u);
  }
  // Over what the note takes it never reaches the rows.
  roteiro->pedidos.clear();
  venda = VendaDeQuatroUnidades();
  venda.itens[0].Descricao = QString(std::max(largura, 120) + 1, 'X');
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Ok)};
  const auto linhas = LinhasVenda().size();
  EXPECT_THROW(emissao_.Emitir(venda), EAbortSilencioso);
  ASSERT_EQ(roteiro->pedidos.size(), 1u);
  EXPECT_TRUE(roteiro->pedidos[0].mensagem.texto.startsWith("Campo \"DESCRIÇÃO do item 1\""));
  EXPECT_EQ(LinhasVenda().size(), linhas);
}

// Rows that cannot be stored stop the road before the send: no note goes
// to the authority without its row, and no XML file stays behind.
TEST_F(EmissaoVendaProdutoE2E, SemGravarNaoEnvia) {
  ExecutarDireto(banco_.dados().Conexao(), "DROP TABLE ItensVendaNfe");
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Ok)};
  bool habilitado = false;
  emissao_.Tela.HabilitarEmitir = [&](bool b) { habilitado = b; };
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  EXPECT_FALSE(emissao_.Emitir(venda));
  ASSERT_EQ(roteiro->pedidos.size(), 2u);
  EXPECT_TRUE(roteiro->pedidos[1].mensagem.texto.startsWith(
      QString::fromUtf8("Erro ao tentar Gravar dados da Nota no banco local. \r")));
  EXPECT_TRUE(habilitado);
  // Only the number taken stays, for the next note; nothing was sent.
  const auto linhas = LinhasVenda();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].first, 0);
  EXPECT_TRUE(linhas[0].second.isEmpty());
  EXPECT_EQ(sefaz_->TotalRegistros(), 0u);
  const QDir mes(RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10)));
  EXPECT_TRUE(mes.entryList(QDir::Files).isEmpty()) << mes.entryList(QDir::Files).join(" ").toStdString();
}

// The database refuses the commit of the note's row after the signed XML
// was written (a deferred constraint, checked only at the commit). The file
// this emission wrote goes with the row; an authorised document of the same
// key already in its place (filed before the database was restored from an
// older copy, say) stays as it was. The fixed-asset road saves its note the
// same way.
TEST_F(EmissaoVendaProdutoE2E, CommitRecusadoApagaSoOArquivoQueAEmissaoEscreveu) {
  QSqlDatabase& conexao = banco_.dados().Conexao();
  ExecutarDireto(conexao, "PRAGMA foreign_keys=ON");
  ExecutarDireto(conexao, "create table pai_teste (id integer primary key)");
  ExecutarDireto(conexao,
                 "create table filho_teste (pai integer references pai_teste(id) deferrable initially deferred)");
  auto recusarCommit = [&] {
    ExecutarDireto(conexao, "create trigger commit_recusado after update of chaveNfe on VendaNfe when "
                            "length(new.chaveNfe)=44 begin insert into filho_teste values (1); end");
  };
  const QVariant sim = QVariant::fromValue(TResultadoModal::Sim), ok = QVariant::fromValue(TResultadoModal::Ok);
  const QString pasta = RetornaPastaXml(banco_.dados(), "2", QDate(2024, 3, 10));
  const QDir mes(pasta);
  teste::RoteiroInstalado roteiro;
  auto emitirRecusado = [&] {
    roteiro->pedidos.clear();
    roteiro->respostas = {sim, ok};
    TDadosVendaProduto venda = VendaDeQuatroUnidades();
    EXPECT_FALSE(emissao_.Emitir(venda));
    ASSERT_EQ(roteiro->pedidos.size(), 2u);
    EXPECT_TRUE(roteiro->pedidos[1].mensagem.texto.startsWith(
        QString::fromUtf8("Erro ao tentar Gravar dados da Nota no banco local. \r")))
        << roteiro->pedidos[1].mensagem.texto.toStdString();
    EXPECT_FALSE(banco_.dados().EmTransacao());
  };

  // Nothing there before: nothing after.
  recusarCommit();
  emitirRecusado();
  EXPECT_EQ(sefaz_->TotalRegistros(), 0u);
  EXPECT_TRUE(mes.entryList(QDir::Files).isEmpty()) << mes.entryList(QDir::Files).join(" ").toStdString();

  // The same note authorised and filed; its row gone, the number free again.
  ExecutarDireto(conexao, "drop trigger commit_recusado");
  roteiro->respostas = {sim};
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  ASSERT_TRUE(emissao_.Emitir(venda));
  ASSERT_EQ(emissao_.Resultado().cStat, 100);
  const QString chave = emissao_.Resultado().chave;
  const std::string arquivo = (pasta + chave + "-nfe.xml").toStdString();
  const std::string autorizado = teste::LerArquivo(arquivo);
  ASSERT_NE(autorizado.find("<protNFe"), std::string::npos);
  TConsulta(banco_.dados(), "delete from VendaNfe").Executar();
  TConsulta(banco_.dados(), "delete from ItensVendaNfe").Executar();
  ExecutarDireto(conexao, QStringLiteral("update Emitente set NumeroNFHomolg=%1").arg(chave.mid(25, 9).toInt()));
  banco_.dados().QEmitente.Abrir();
  const std::size_t antes = sefaz_->TotalRegistros();

  recusarCommit();
  emitirRecusado();
  EXPECT_EQ(sefaz_->TotalRegistros(), antes);
  // The refused note was that key's.
  ASSERT_EQ(nfe_.NotasFiscais().Count(), 1);
  EXPECT_EQ(QString::fromStdString(nfe_.NotasFiscais().Items(0)->NFe().infNFe.ID).mid(3, 44), chave);
  EXPECT_EQ(teste::LerArquivo(arquivo), autorizado);
  EXPECT_EQ(mes.entryList(QDir::Files).size(), 1);
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// The same sale typed again after an authorisation takes the next number:
// a note of its own, never the authorised key again.
TEST_F(EmissaoVendaProdutoE2E, MesmaVendaDeNovoTomaOProximoNumero) {
  teste::RoteiroInstalado roteiro;
  roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim), QVariant::fromValue(TResultadoModal::Sim)};
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  ASSERT_TRUE(emissao_.Emitir(venda));
  ASSERT_EQ(emissao_.Resultado().cStat, 100);
  venda = VendaDeQuatroUnidades();  // the screen still shows 000000001
  ASSERT_TRUE(emissao_.Emitir(venda));
  ASSERT_EQ(emissao_.Resultado().cStat, 100);
  const auto linhas = LinhasVenda();
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0].first, 100);
  EXPECT_EQ(linhas[1].first, 100);
  EXPECT_NE(linhas[0].second, linhas[1].second);
  EXPECT_EQ(linhas[1].second.mid(25, 9), "000000002");
  EXPECT_EQ(ProximoNumero(), 3);
}

// A note refused with a definite answer is not held by the authority: the
// corrected note goes with the same number, on the same row, under its new
// key; the item rows are those of the corrected note.
TEST_F(EmissaoVendaProdutoE2E, RejeicaoGuardaONumeroParaANotaCorrigida) {
  autoridade::TRoteiro r;
  r.cStatItens = {531};
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, r);
  teste::RoteiroInstalado roteiro;
  for (int i = 0; i < 3; ++i) roteiro->respostas.push_back(QVariant::fromValue(TResultadoModal::Sim));
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  ASSERT_TRUE(emissao_.Emitir(venda));
  ASSERT_EQ(emissao_.Resultado().cStat, 531);
  const QString recusada = LinhasVenda().at(0).second;

  venda = VendaDeQuatroUnidades();
  venda.itens = {{1, "PRODUTO TESTE", 3, 10, 30, 0, {}, {}, "5.102"}};
  Aleatorio_ = 700;
  ASSERT_TRUE(emissao_.Emitir(venda));
  ASSERT_EQ(emissao_.Resultado().cStat, 100);
  const auto linhas = LinhasVenda();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].first, 100);
  EXPECT_NE(linhas[0].second, recusada);
  EXPECT_EQ(linhas[0].second.mid(25, 9), "000000001");
  TConsulta i(banco_.dados(), "select Qtde from ItensVendaNfe");
  i.Abrir();
  ASSERT_EQ(i.Quantidade(), 1);
  EXPECT_DOUBLE_EQ(i.Real("Qtde"), 3.0);
  EXPECT_EQ(ProximoNumero(), 2);
}

// A typing mistake that stops the build (an item whose CFOP has no tax
// row): nothing is sent, "Emitir" is available again, and the mended note
// goes with the number already taken.
TEST_F(EmissaoVendaProdutoE2E, MontagemInterrompidaDeixaEmitirParaANotaCorrigida) {
  teste::RoteiroInstalado roteiro;
  for (int i = 0; i < 4; ++i) roteiro->respostas.push_back(QVariant::fromValue(TResultadoModal::Sim));
  std::vector<bool> habilitacoes;
  emissao_.Tela.HabilitarEmitir = [&](bool b) { habilitacoes.push_back(b); };
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  venda.itens[0].CFOP = "5.405";
  EXPECT_THROW(emissao_.Emitir(venda), EAbortSilencioso);
  ASSERT_FALSE(habilitacoes.empty());
  EXPECT_TRUE(habilitacoes.back());
  EXPECT_EQ(sefaz_->TotalRegistros(), 0u);

  habilitacoes.clear();
  venda = VendaDeQuatroUnidades();
  ASSERT_TRUE(emissao_.Emitir(venda));
  EXPECT_EQ(emissao_.Resultado().cStat, 100);
  const auto linhas = LinhasVenda();
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].second.mid(25, 9), "000000001");
}

// The preview: the unsigned note in the preview folder, printed through the
// preview DANFE; nothing stored or sent.
TEST_F(EmissaoVendaProdutoE2E, PreviaSemAssinarNemGravar) {
  DanfePdfVenda previa;
  previa.pasta = pasta_;
  previa.SetFastFile(std::string(relatorio::LayoutPadrao("DANFeRetrato.fr3")));
  emissao_.DanfePrevia = &previa;
  emissao_.PastaPrevia = pasta_ + "/previa/";
  teste::RoteiroInstalado roteiro;
  emissao_.Visualizar(VendaDeQuatroUnidades());
  EXPECT_TRUE(roteiro->pedidos.empty());
  EXPECT_EQ(previa.impressoes, 1);
  const QStringList arquivos = QDir(QString::fromStdString(emissao_.PastaPrevia)).entryList(QDir::Files);
  ASSERT_EQ(arquivos.size(), 1);
  const std::string xml = teste::LerArquivo(emissao_.PastaPrevia + arquivos[0].toStdString());
  EXPECT_EQ(xml.find("<Signature"), std::string::npos);
  EXPECT_TRUE(LinhasVenda().empty());
  EXPECT_EQ(sefaz_->TotalRegistros(), 0u);

  emissao_.DanfePrevia = nullptr;
  nfe_.SetDANFE(nullptr);
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// A row of the grid as the screen makes it: value and discount in cents.
TItemVendaProduto ItemEmCentavos(Currency qtde, Currency preco, Currency descontoUnitario = {}) {
  return {1, "PRODUTO TESTE", qtde, preco, ProdutoEmCentavos(qtde, preco),
          ProdutoEmCentavos(descontoUnitario, qtde), {}, {}, "5.102"};
}

// Sales whose quantities, prices and discounts are not whole cents, in
// several tax regimes: each note is authorised by the local authority, which
// applies the totals rules to the note as written, and each total of the
// written note is the sum of its items.
TEST_F(EmissaoVendaProdutoE2E, TotaisEscritosSaoASomaDosItensEscritos) {
  const struct {
    const char* nome;
    QString regime;  // the issuer's Campo_1
    QString tributacao;  // the SET clause of the changes to the product's tax row
    std::vector<TItemVendaProduto> itens;
    QString frete{}, seguro{};
    bool ipiNaBaseIcms = false;
  } casos[] = {
      {"2 x (2.5 x 1.99)", "0", "Cst_Icms='CST00'",
       {ItemEmCentavos(2.5_moeda, 1.99_moeda), ItemEmCentavos(2.5_moeda, 1.99_moeda)}},
      {"3 x (1.5 x 0.33)", "0", "Cst_Icms='CST00'",
       {ItemEmCentavos(1.5_moeda, 0.33_moeda), ItemEmCentavos(1.5_moeda, 0.33_moeda),
        ItemEmCentavos(1.5_moeda, 0.33_moeda)}},
      {"2 x (3 x 2.00), unit discount 0.165", "0", "Cst_Icms='CST00'",
       {ItemEmCentavos(3, 2, 0.165_moeda), ItemEmCentavos(3, 2, 0.165_moeda)}},
      {"freight and insurance over 3 items", "0", "Cst_Icms='CST00'",
       {ItemEmCentavos(1.5_moeda, 0.33_moeda), ItemEmCentavos(2.5_moeda, 1.99_moeda),
        ItemEmCentavos(1, 7.77_moeda, 0.165_moeda)},
       "10,00", "1,00"},
      {"Simples Nacional, CSOSN 900", "1", "Cst_Icms='CST900'",
       {ItemEmCentavos(2.5_moeda, 1.99_moeda), ItemEmCentavos(1.5_moeda, 0.33_moeda, 0.015_moeda)}, "0,10"},
      {"Simples Nacional, CSOSN 102", "1", "Cst_Icms='CST102'",
       {ItemEmCentavos(2.5_moeda, 1.99_moeda), ItemEmCentavos(1.5_moeda, 0.33_moeda)}},
      {"CST 60 with retained FCP-ST", "0", "Cst_Icms='CST60', pFCP=2, vPERCICMSRETST=10, VPERCICMSDESTST=5",
       {ItemEmCentavos(2.5_moeda, 1.99_moeda), ItemEmCentavos(1.5_moeda, 0.33_moeda)}, "1,00"},
      {"IPI in the ICMS base", "0", "Cst_Icms='CST00', Cst_IPI='ipi50', Aliq_IPI=6.5",
       {ItemEmCentavos(2.5_moeda, 1.99_moeda), ItemEmCentavos(1.5_moeda, 0.33_moeda, 0.165_moeda),
        ItemEmCentavos(0.333_moeda, 3)},
       "0,05", "0,07", true},
  };
  int numero = 30;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ++numero;
    // The seeded tax row, then the case's changes.
    TConsulta(banco_.dados(),
              QStringLiteral("update Tb_TribProduto set Cst_Icms='CST00', pFCP=0, vPERCICMSRETST=0, "
                             "VPERCICMSDESTST=0, Cst_IPI='ipi53', Aliq_IPI=0, RegimeTributacao=%1")
                  .arg(c.regime == "1" ? "'1'" : "NULL"))
        .Executar();
    TConsulta(banco_.dados(), "update Tb_TribProduto set " + c.tributacao).Executar();
    TConsulta(banco_.dados(),
              QStringLiteral("update Emitente set NumeroNFHomolg=%1, Campo_1='%2'").arg(numero).arg(c.regime))
        .Executar();
    banco_.dados().QEmitente.Abrir();
    teste::RoteiroInstalado roteiro;
    roteiro->respostas = {QVariant::fromValue(TResultadoModal::Sim)};
    TDadosVendaProduto venda = VendaDeQuatroUnidades();
    venda.numeroNota = QString::number(numero).rightJustified(9, '0');
    venda.itens = c.itens;
    venda.frete = c.frete;
    venda.seguro = c.seguro;
    venda.ipiNaBaseIcms = c.ipiNaBaseIcms;
    ASSERT_TRUE(emissao_.Emitir(venda));
    ASSERT_EQ(emissao_.Resultado().cStat, 100) << emissao_.Resultado().xMotivo.toStdString();
    teste::ConferirNotaArquivadaEscrita(banco_.dados(), emissao_.Resultado().chave);
  }
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// A note whose items carry fractions of a cent, as the builder made them
// while it kept them: the items' four-decimal values add up to the totals,
// but written with two decimals they do not. The library's check refuses it
// before the send with the rules' codes and messages, and the local
// authority, reading the note as written, refuses it with the first of them.
TEST_F(EmissaoVendaProdutoE2E, ItensComFracaoDeCentavoSaoRecusadosAntesDoEnvioEPelaAutoridade) {
  teste::RoteiroInstalado roteiro;
  TDadosVendaProduto venda = VendaDeQuatroUnidades();
  venda.itens = {ItemEmCentavos(2.5_moeda, 1.99_moeda), ItemEmCentavos(2.5_moeda, 1.99_moeda)};
  montador_.MontarNFe(venda);
  TNFe& n = nfe_.NotasFiscais().Items(0)->NFe();
  TParametrosRegrasNFe p;
  p.UFCodigo = 35;
  p.Ambiente = n.Ide.tpAmb;
  p.Agora = n.Ide.dEmi;
  const std::time_t agora = 1710082800;  // 2024-03-10 12:00 in São Paulo
  // The note as built now passes both (writing it composes its key).
  const std::string escrita = nfe_.NotasFiscais().Items(0)->GerarXML();
  EXPECT_EQ(ErrosRegrasdeNegocios(n, p), "");
  EXPECT_EQ(autoridade::PrimeiraRegraQuebrada(escrita, agora).cStat, 0);

  for (int i = 0; i < 2; ++i) {
    n.Det[i]->Prod.vProd = 4.975_moeda;
    n.Det[i]->Imposto.ICMS.vBC = 4.975_moeda;
  }
  TICMSTot& t = n.Total.ICMSTot;
  t.vNF = t.vNF - t.vProd + 9.95_moeda;
  n.pag[0]->vPag = t.vNF;
  t.vProd = t.vBC = 9.95_moeda;
  const std::string xml = nfe_.NotasFiscais().Items(0)->GerarXML();
  const std::string erros = ErrosRegrasdeNegocios(n, p);
  for (const char* linha : {"531-Rejeição: Total da BC ICMS difere do somatório dos itens\r\n",
                            "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens\r\n",
                            "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.\r\n"})
    EXPECT_NE(erros.find(linha), std::string::npos) << linha << erros;
  const autoridade::TRegraQuebrada r = autoridade::PrimeiraRegraQuebrada(xml, agora);
  EXPECT_EQ(r.cStat, 531);
  EXPECT_EQ(r.xMotivo, "Rejeição: Total da BC ICMS difere do somatório dos itens");
}

// The question after the check before a send, in the real message box:
// Enter answers No (the sale being sent may be one of those told), and the
// notices of the notes it told are cleared all the same. A note of the
// screen's own workstation is told there too, unless an open screen holds
// it (that screen tells it): then nothing is asked.
TEST(PerguntaAntesDoEnvio, EnterNaCaixaNaoEnviaENotaRetidaPorTelaNaoEhPerguntada) {
  teste::BancoDeTeste banco;
  const QString chave(44, '7'), estacao = QStringLiteral("PC-01#a.b.1.2"), outra = QStringLiteral("PC-01#a.b.3.4");
  TConsulta aviso(banco.dados(), "insert into DesfechoParaAvisar (Estacao, CnpjEmitente, ambiente, numNota, chaveNfe, "
                                 "Cliente, Valor, Status, descStatus, IdVenda) values (:P0, :P1, '2', 7, :P2, "
                                 "'MARIA', 3, 100, 'Autorizado o uso da NF-e', 1)");
  aviso.SetParametro(0, outra);
  aviso.SetParametro(1, QString::fromLatin1(teste::BancoDeTeste::kCnpj));
  aviso.SetParametro(2, chave);
  aviso.Executar();
  TNotaNomeada nota{1, 7, "MARIA", 3, 100, QString::fromUtf8("Autorizado o uso da NF-e"), chave, outra};
  QString texto;
  QTimer::singleShot(0, [&] {
    auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caixa, nullptr);
    texto = caixa->text();
    QTest::keyClick(caixa, Qt::Key_Return);
  });
  EXPECT_FALSE(ConfirmarEnvioAposSaneamento(banco.dados(), {nota}, estacao));
  EXPECT_TRUE(texto.contains(QString::fromUtf8("NF-e nº 000000007 - MARIA - R$ 3,00: 100 - Autorizado o uso da NF-e")))
      << texto.toStdString();
  TConsulta avisos(banco.dados(), "select count(*) as n from DesfechoParaAvisar");
  avisos.Abrir();
  EXPECT_EQ(avisos.Inteiro("n"), 0);

  nota.estacao = estacao;
  {
    const TNotasDaTela tela([&] { return QStringList{chave}; });
    EXPECT_TRUE(ConfirmarEnvioAposSaneamento(banco.dados(), {nota}, estacao));
  }
  texto.clear();
  QTimer::singleShot(0, [&] {
    auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(caixa, nullptr);
    texto = caixa->text();
    QTest::keyClick(caixa, Qt::Key_Return);
  });
  EXPECT_FALSE(ConfirmarEnvioAposSaneamento(banco.dados(), {nota}, estacao));
  EXPECT_TRUE(texto.contains(QString::fromUtf8("enviada(s) antes por este programa:\nNF-e nº 000000007")))
      << texto.toStdString();
}

}  // namespace
}  // namespace vizu
