// A sale typed from the main window to the authority: the issuer picked,
// the login, the control screen, its new-note button and the product-sale
// screen's "Emitir", on a seeded SQLite database with the program's clock
// and random source pinned, against the local tax authority.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <regex>

#include <signal.h>

#include "danfe/VIZuLayoutsPadrao.h"
#include "app/shell/UAcesso.h"
#include "app/fiscal/UAvisos.h"
#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/fiscal/UEventosNFe.h"
#include "app/fiscal/UTelasFiscais.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "foundation/tables/VIZuIBGE.h"
#include "app/data/UDados.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "app/shell/UMenu.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "app/fiscal/UPreparacaoNFe.h"
#include "app/fiscal/URelacaoArqXml.h"
#include "app/fiscal/URelatoriosControle.h"
#include "app/fiscal/UStatus.h"
#include "app/registries/UAlteraProd.h"
#include "app/data/UPrimeiroUso.h"
#include "autoridade/VIZuAutoridadeLocal.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "danfe/VIZuNFeDANFEFRDM.h"
#include "danfe/VIZuRelatorio.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "app/registries/UProdutos.h"
#include "invoice/UDialogosVenda.h"
#include "invoice/URegistroTelasVenda.h"
#include "invoice/UVendaAtivoTela.h"
#include "invoice/UVendaProduto.h"
#include "tests/app/AplicacaoTeste.h"
#include "invoice/UEmissaoVendaProduto.h"
#include "invoice/UMontarNFeVenda.h"
#include "tests/app/PostgresTeste.h"
#include "invoice/TotaisICMSTeste.h"
#include "invoice/VendaTelaTeste.h"
#include "invoice/VendaTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::Pki;
using namespace literais;

QVariant RespostaJanela(TResultadoModal r) { return QVariant::fromValue(r); }

std::string ValorNoTotal(const std::string& xml, const std::string& tag) {
  const std::string total = xml.substr(std::min(xml.find("<ICMSTot>"), xml.size()));
  const std::regex r("<" + tag + ">([^<]*)</" + tag + ">");
  std::smatch m;
  return std::regex_search(total, m, r) ? m[1].str() : std::string("<ausente>");
}

// The login window answered as the user of the test data (password 123);
// any other modal window is closed at once.
int EntrarComoUsuario(QDialog& d) {
  if (auto* acesso = dynamic_cast<TFAcesso*>(&d)) {
    acesso->EscolherUsuario(0);
    acesso->Edit2->setText("123");
    acesso->Confirmar();
    return acesso->result();
  }
  return static_cast<int>(QDialog::Rejected);
}

// The main window of the office's program on the test data in `raiz`, as
// the program sets it up at start-up: the sale screens registered, the
// service addresses of the local authority (`tabela`), its CA, and the
// certificate store of `raiz`.
std::unique_ptr<TFMenu> MenuDoEscritorio(const std::string& raiz, TDados& dados, const std::string& tabela,
                                         std::function<int(QDialog&)> modal) {
  RegistrarTelasDeVenda();
  TOpcoesMenu opcoes;
  opcoes.raiz = raiz;
  opcoes.hoje = [] { return QDate(2024, 3, 10); };
  opcoes.executarModal = std::move(modal);
  auto menu = std::make_unique<TFMenu>(opcoes);
  menu->DefinirDados(dados);
  menu->show();
  TVIZuNFe& nfe = menu->VIZuNFe();
  nfe.Configuracoes().WebServices().SetParams(DividirTexto(U'\n', tabela));
  nfe.SSL().CAFile = Pki().caPem;
  nfe.Configuracoes().Certificados().SetRepositorio({raiz + "store", raiz + "senhas"});
  return menu;
}

// A workstation's login, as a copy of the program started apart (by the
// tests of ended sessions below): the main window on the office's database
// and folders, the issuer picked and the login confirmed, its recovery run
// as the login runs it. Prints each message it showed, one line each
// ("MENSAGEM <text>").
TEST(EstacaoFilha, Entrar) {
  const std::string banco = qEnvironmentVariable("VIZU_ESTACAO_BANCO").toStdString();
  if (banco.empty()) GTEST_SKIP() << "só roda como estação de outro teste";
  DefinirRelogio([] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); });
  const std::string raiz = qEnvironmentVariable("VIZU_ESTACAO_RAIZ").toStdString();
  TVIZuIBGE ibge;
  TDados dados(teste::ConexaoDoTexto(banco), teste::OpcoesDeTeste(raiz, ibge));
  teste::RoteiroInstalado roteiro;
  roteiro->respostas.assign(20, RespostaJanela(TResultadoModal::Ok));
  {
    std::unique_ptr<TFMenu> menu = MenuDoEscritorio(
        raiz, dados, teste::LerArquivo(qEnvironmentVariable("VIZU_ESTACAO_TABELA").toStdString()), EntrarComoUsuario);
    menu->ClicarEmitente(0);
    menu->bitbtn1->click();
    EXPECT_TRUE(menu->Logado());
  }
  TelasDoControle() = {};
  DefinirRelogio({});
  for (const auto& p : roteiro->pedidos)
    std::cout << "MENSAGEM " << QString(p.mensagem.texto).replace('\n', " | ").toStdString() << std::endl;
}

class VendaPelaJanelaPrincipal : public ::testing::Test {
 protected:
  void SetUp() override {
    DefinirRelogio([] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); });
    DefinirGeradorAleatorio([](std::uint64_t) { return 500; });
    avisoAnterior_ = InstalarExibicaoAvisos([this](QDialog& d) {
      if (auto* erro = dynamic_cast<TfrmAvisoErro*>(&d))
        avisos_ << erro->memoObs->toPlainText() + " / " + erro->memSolucao->toPlainText();
      if (auto* pendente = dynamic_cast<TfrmAvisoNotaPendente*>(&d))
        notasPendentes_ << pendente->lbNumeroNota->text() + " " + pendente->lbStatus->text();
      return static_cast<int>(QDialog::Accepted);
    });
    CriarConfiguracaoPadrao(banco_.raiz());
    Semear();
    pasta_ = banco_.raiz() + "danfes/";
    fs::create_directories(pasta_);
    // The authority's clock, which a test may move (RelogioEm).
    autoridade::TConfiguracao configuracao = teste::ConfiguracaoAutoridade();
    relogioSefaz_ = configuracao.Relogio();
    configuracao.Relogio = [this] { return relogioSefaz_.load(); };
    sefaz_ = std::make_unique<autoridade::TAutoridadeLocal>(configuracao);
    sefaz_->Iniciar();
    const std::string tabela = "[NFe_SP_H]\n"
                               "NfeAutorizacao_4.00=" + sefaz_->URL("/ws/autorizacao") + "\n" +
                               "NFeRetAutorizacao_4.00=" + sefaz_->URL("/ws/retautorizacao") + "\n" +
                               "NfeConsultaProtocolo_4.00=" + sefaz_->URL("/ws/consulta") + "\n" +
                               "NfeStatusServico_4.00=" + sefaz_->URL("/ws/status") + "\n" +
                               "RecepcaoEvento_1.00=" + sefaz_->URL("/ws/evento") + "\n";
    sefaz_->CarregarTabela(tabela);

    // The certificate store holding the issuer's A1.
    const std::string store = banco_.raiz() + "store";
    fs::create_directories(store + "/My");
    fs::copy_file(Pki().cnpj.pfx, store + "/My/empresa.pfx");
    teste::GravarArquivo(banco_.raiz() + "senhas", Pki().cnpj.serie + "=" + teste::PKITeste::kSenha + "\n");
    fs::permissions(banco_.raiz() + "senhas", fs::perms::owner_read | fs::perms::owner_write);
    menu_ = MenuDoEscritorio(banco_.raiz(), banco_.dados(), tabela, [this](QDialog& d) {
      modais_ << d.objectName();
      if (aoModal_) aoModal_(d);
      return EntrarComoUsuario(d);
    });
    // The printer: every DANFE printed becomes a PDF file.
    menu_->VIZuNFeDANFEFR().Engine().Imprimir = [this](const relatorio::TTrabalhoRelatorio& r) {
      r.GravarPDF(pasta_ + "danfe" + std::to_string(++impressoes_) + ".pdf");
    };
  }

  void TearDown() override {
    delete venda_.data();
    menu_.reset();
    TelasDoControle() = {};
    sefaz_.reset();
    InstalarExibicaoAvisos(std::move(avisoAnterior_));
    DefinirGeradorAleatorio({});
    DefinirRelogio({});
  }

  void Exec(const QString& sql, const QVariantList& v = {}) {
    TConsulta q(banco_.dados(), sql);
    for (int i = 0; i < v.size(); ++i) q.SetParametro(i, v[i]);
    q.Executar();
  }

  // An issuer in São Paulo with the test certificate, one product at 10.00
  // with its tax row for CFOP 5.102 and approximate-tax rates, and a
  // customer in the issuer's state.
  void Semear() {
    Exec("update Emitente set Endereco='RUA DAS FLORES', Numero='100', Bairro='CENTRO', CodMunicipio=3550308, "
         "Municipio='SAO PAULO', Cep='01001000', IE='110042490114', Fone='1133334444', CPais=1058, "
         "SerirCert=:P0, tipoCertificado='A1', FonteInforma='EMPRESA', Campo_1='0', VisualizaDANFE='I', "
         "NumeroNFHomolg=1, NumeroNFProd=1, Ambiente='2'",
         {QString::fromStdString(Pki().cnpj.serie)});
    SemearProduto(1, "PRODUTO TESTE", 10);
    Exec("insert into ibpt (ncm, nacionalfederal, importadosfederal, estadual, municipal) "
         "values ('84713012', 13.45, 15.45, 18, 0)");
    Exec("insert into CADCFOP (CFOP, OBS_FIXA, Descricao) values ('5.102', 'VENDA DE MERCADORIA', 'VENDA')");
    Exec("insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) "
         "values ('CLIENTE TESTE LTDA', '11444777000161', '111222333444', 'AVENIDA PAULISTA', '1000', "
         "'BELA VISTA', 'SAO PAULO', 'SP', '01310100', '3550308')");
    banco_.dados().QEmitente.Abrir();
    // The DANFE layout the settings name.
    banco_.dados().ConsultaConfgNota();
    const std::string layout = banco_.dados().QConfAmbiente.Texto("LocalRave").toStdString();
    fs::create_directories(fs::path(layout).parent_path());
    teste::GravarArquivo(layout, std::string(relatorio::LayoutPadrao("DANFeRetrato.fr3")));
  }

  // A product in NCM 84713012 with its tax row for CFOP 5.102.
  void SemearProduto(int codigo, const QString& descricao, double preco) {
    Exec("insert into produtos (Codigo, Descricao, Unidade, NCM, OrigemP, Preco) "
         "values (:P0, :P1, 'UN', '84713012', '0', :P2)",
         {codigo, descricao, preco});
    Exec("insert into Tb_TribProduto (Id_produto, Cfop, Cst_Icms, Aliq_Icms, Aliq_IcmsFE, Cst_Pis, Aliq_Pis, "
         "Cst_Cofins, Aliq_Cofins, Cst_IPI, Aliq_IPI, cEnqIPI, pFCP) "
         "values (:P0, '5.102', 'CST00', 18, 12, 'pis01', 1.65, 'cof01', 7.6, 'ipi53', 0, '999', 0)",
         {codigo});
  }

  // The authority takes the batch and drops the connection before it answers.
  void PerderConexaoDepoisDoRecebimento() {
    autoridade::TRoteiro r;
    r.Falha = autoridade::TFalha::Descartar;
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, r);
  }

  // Picks the issuer, logs in and opens the control screen.
  void Entrar() {
    menu_->ClicarEmitente(0);
    menu_->bitbtn1->click();
    EXPECT_TRUE(menu_->Logado());
    controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
    if (!controle_) ADD_FAILURE() << "control screen not opened";
  }
  // The control screen's new-note button: the product-sale screen opens in
  // the main window.
  TFVendaProduto& NovaVenda() {
    delete venda_.data();
    controle_->SpeedButton1->click();
    // The screens carry no meta-object of their own: found by their C++ type.
    for (QWidget* w : menu_->findChildren<QWidget*>())
      if (auto* v = dynamic_cast<TFVendaProduto*>(w)) venda_ = v;
    if (!venda_) ADD_FAILURE() << "sale screen not opened";
    return *venda_;
  }
  TFVendaProduto& AbrirVenda() {
    Entrar();
    return NovaVenda();
  }

  // The event panel of that kind on the control screen (made on first use).
  template <typename Painel>
  Painel* PainelDoControle() {
    Painel* r = nullptr;
    for (QFrame* f : controle_->findChildren<QFrame*>())
      if (auto* p = dynamic_cast<Painel*>(f)) r = p;
    return r;
  }

  // Types the sale: CFOP 5.102, the customer by CNPJ, 4 units at 10.00, one
  // volume.
  void Digitar(TFVendaProduto& t) {
    ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
    t.Edit15->setText("11444777000161");
    t.BitBtn1Click();
    ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "PRODUTO TESTE", "4", "10,00"));
    ASSERT_EQ(t.Itens.size(), 1u);
    t.Edit33->setText("1");  // volumes, on the transport page
  }

  // A new sale typed, its "Destinatário" page shown, no note row left
  // from before.
  TFVendaProduto& VendaNoDestinatario() {
    Exec("delete from VendaNfe");
    TFVendaProduto& t = NovaVenda();
    Digitar(t);
    EXPECT_EQ(t.Edit14->text(), "CLIENTE TESTE LTDA");
    QApplication::setActiveWindow(menu_.get());
    t.PageControl2->setCurrentWidget(t.TabSheet4);
    return t;
  }
  // A person in Campinas, without IE.
  void SemearMaria() {
    Exec("insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) "
         "values ('MARIA DA SILVA', '52998224725', '', 'RUA DAS PALMEIRAS', '20', 'CAMBUI', 'CAMPINAS', 'SP', "
         "'13024000', '3509502')");
  }

  // Searches the product by description, types quantity and unit price and
  // confirms the item.
  void DigitarItem(TFVendaProduto& t, const QString& descricao, const QString& quantidade,
                   const QString& preco) {
    t.edDescricao->setText(descricao);
    t.BitBtn7Click();
    t.Edit12->setText(quantidade);
    t.Edit12Exit();
    t.Edit13->setText(preco);
    ASSERT_TRUE(t.Edit13Exit());
    roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "CONFIRMA PRODUTO"
    t.BitBtn8Click();
  }

  // Presses "Emitir" answering Yes to the confirmation.
  void Emitir(TFVendaProduto& t) {
    roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "CONFIRMA EMISSÃO"
    t.BitBtn2->click();
    QCoreApplication::processEvents();
  }

  // Presses "Emitir" on a sale that must come out as the one note, with no
  // warning, authorised: its stored XML (empty, with the failure told,
  // otherwise).
  std::string EmitirAutorizada(TFVendaProduto& t) {
    roteiro_->pedidos.clear();
    Emitir(t);
    EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
    TConsulta v(banco_.dados(), "select Status, chaveNfe from VendaNfe");
    v.Abrir();
    if (v.Quantidade() != 1 || v.Inteiro("Status") != 100) {
      ADD_FAILURE() << v.Quantidade() << " linha(s): " << Perguntas().join('|').toStdString();
      return {};
    }
    return teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
  }

  // Runs `acao` once, when the NF-e component first enters `status`: the
  // moment the status window lets the user's clicks and keys through while
  // an operation waits on the authority.
  void DuranteOEnvio(TStatusVIZuNFe status, std::function<void()> acao) {
    TVIZuNFe& nfe = menu_->VIZuNFe();
    auto anterior = nfe.OnStatusChange;
    nfe.OnStatusChange = [this, status, anterior, acao = std::move(acao), feito = false](TVIZuDFe& d) mutable {
      if (anterior) anterior(d);
      if (!feito && menu_->VIZuNFe().Status() == status) {
        feito = true;
        acao();
      }
    };
  }
  // The requests the authority received for a service.
  int Pedidos(autoridade::TServico servico) {
    int n = 0;
    for (const autoridade::TRegistro& r : sefaz_->Registros()) n += r.Servico == servico;
    return n;
  }
  // The control screen listing the notes of March 2024.
  void ListarNoControle() {
    controle_->dtInicial->setDate(QDate(2024, 3, 1));
    controle_->dtFinal->setDate(QDate(2024, 3, 31));
    controle_->sbPesquisaClick();
  }

  // Sale A's note sent and never answered: the batch never reached the
  // authority, or (`comRecibo`) it was taken with a receipt that then never
  // answered and will tell the note refused (694). The sale stays on its
  // screen; the control screen lists the note, selected.
  TFVendaProduto& VendaSemResposta(bool comRecibo) {
    menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
    autoridade::TRoteiro envio, mudo;
    envio.Repeticoes = mudo.Repeticoes = 0;
    if (comRecibo) {
      envio.Modo = autoridade::TModoAutorizacao::Assincrono;
      envio.cStatItens = {694};
      mudo.Falha = autoridade::TFalha::Desconectar;
      sefaz_->Roteirizar(autoridade::TServico::RetAutorizacao, mudo);
    } else {
      envio.Falha = autoridade::TFalha::Desconectar;
    }
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, envio);
    TFVendaProduto& t = AbrirVenda();
    Digitar(t);
    Emitir(t);
    EXPECT_EQ(Status(), std::vector<int>{11});
    sefaz_->LimparRoteiros();
    ListarNoControle();
    controle_->SelecionarLinha(0);
    return t;
  }
  // "Reenvia" on it: the receipt now tells the refusal, or the note not
  // held (217) is sent again and refused (228). Returns what it said last.
  QString ReenviaRecusado(bool comRecibo) {
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "Confirma opção"
    if (!comRecibo) {
      autoridade::TRoteiro recusa;
      recusa.cStatItens = {228};
      sefaz_->Roteirizar(autoridade::TServico::Autorizacao, recusa);
      roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "... não consta ... Deseja reenviá-la"
    }
    roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Ok));
    controle_->SpeedButton4->click();
    QCoreApplication::processEvents();
    return Perguntas().isEmpty() ? QString() : Perguntas().last();
  }
  // Another sale, on a road of its own as a second sale screen drives it:
  // 15 units (150,00), issued and authorised now. Returns its key.
  QString OutraVendaAutorizada() {
    const TAmbienteControle& a = controle_->Ambiente();
    TMontadorNFeVenda montador(*a.nfe, *a.dados, a.ambiente);
    TEmissaoVendaProduto emissao(*a.nfe, *a.dados, montador, a.prepararAmbiente, a.ambiente);
    emissao.DanfeEmissao = a.danfe;
    emissao.DefinirLayout = a.definirLayout;
    TDadosVendaProduto venda = teste::VendaDeQuatroUnidades();
    venda.itens = {{1, "PRODUTO TESTE", 15, 10, 150, 0, {}, {}, "5.102"}};
    roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "CONFIRMA EMISSÃO"
    EXPECT_TRUE(emissao.Emitir(venda));
    EXPECT_EQ(emissao.Resultado().cStat, 100);
    return emissao.Resultado().chave;
  }
  // The rows: number, status, value, key.
  std::vector<std::tuple<int, int, double, QString>> Notas() {
    TConsulta q(banco_.dados(), "select numNota, Status, Valor, chaveNfe from VendaNfe order by numNota");
    q.Abrir();
    std::vector<std::tuple<int, int, double, QString>> r;
    for (q.Primeiro(); !q.Eof(); q.Proximo())
      r.emplace_back(q.Inteiro("numNota"), q.Inteiro("Status"), q.Campo("Valor").toDouble(),
                     q.Texto("chaveNfe").trimmed());
    return r;
  }

  // The rest of both roads to a freed number: the refused row of sale A
  // (on screen `t`) freed, taken by another sale, then A's "Emitir".
  void ConferirNumeroLiberadoTomado(TFVendaProduto& t) {
    // A refused note: stored, not sent, with the refusal's code.
    ASSERT_EQ(Status(), std::vector<int>{1});
    ASSERT_TRUE(QRegularExpression("^\\d+ - ").match(Linha("descStatus")).hasMatch())
        << Linha("descStatus").toStdString();
    ListarNoControle();
    controle_->SelecionarLinha(0);
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "Confirma exclusão ..."
    controle_->ExcluirRegistro1Click();
    ASSERT_EQ(Status(), std::vector<int>{0});
    const QString chaveB = OutraVendaAutorizada();
    ASSERT_EQ(Notas().size(), 1u);
    EXPECT_EQ(std::get<1>(Notas()[0]), 100);
    EXPECT_EQ(std::get<3>(Notas()[0]), chaveB);
    // Listed as it stands, not as "Número liberado".
    TConsulta& lista = banco_.dados().QVendaNfe;
    ASSERT_EQ(lista.Quantidade(), 1);
    lista.IrPara(0);
    EXPECT_EQ(lista.Inteiro("Status"), 100);
    const int impressas = impressoes_;

    ASSERT_TRUE(venda_);
    avisos_.clear();
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok), RespostaJanela(TResultadoModal::Sim)};
    t.BitBtn2->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(Perguntas().size(), 2) << Perguntas().join('|').toStdString();
    EXPECT_TRUE(Perguntas()[0].contains(QString::fromUtf8("não foi autorizada")) &&
                Perguntas()[0].contains("liberado") && Perguntas()[0].contains("000000001"))
        << Perguntas()[0].toStdString();
    EXPECT_FALSE(Perguntas()[0].contains(chaveB));
    EXPECT_EQ(Perguntas()[1], QString::fromUtf8("CONFIRMA EMISSÃO"));
    EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
    // B's row as B left it; A under a number of its own, printed once.
    const auto notas = Notas();
    ASSERT_EQ(notas.size(), 2u);
    EXPECT_EQ(notas[0], std::make_tuple(1, 100, 150.0, chaveB));
    EXPECT_EQ(std::get<0>(notas[1]), 2);
    EXPECT_EQ(std::get<1>(notas[1]), 100);
    EXPECT_EQ(std::get<2>(notas[1]), 40.0);
    EXPECT_EQ(impressoes_, impressas + 1);
    EXPECT_EQ(ProximoNumero(), 3);
  }

  // The start-up recovery (as the login runs it), once the note's send is
  // old enough not to be taken for one still running. Returns what it said.
  QStringList RecuperacaoAoIniciar() {
    Exec("update VendaNfe set EnviadaEm='2000-01-01 00:00:00.000'");
    roteiro_->pedidos.clear();
    roteiro_->respostas.assign(3, RespostaJanela(TResultadoModal::Ok));
    menu_->SanearNotasDoEmitente();
    return Perguntas();
  }
  // "Reenvia" on the listed note: what the control screen said.
  QStringList Reenvia() {
    ListarNoControle();
    controle_->SelecionarLinha(0);
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Sim),
                           RespostaJanela(TResultadoModal::Ok), RespostaJanela(TResultadoModal::Ok)};
    controle_->SpeedButton4->click();
    QCoreApplication::processEvents();
    return Perguntas();
  }
  // A new sale whose note the authority refuses at once (694): its screen
  // stays open on the sale, holding the number for the mended note.
  TFVendaProduto& VendaRecusada() {
    menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
    TFVendaProduto& t = VendaNoDestinatario();
    autoridade::TRoteiro recusa;
    recusa.cStatItens = {694};
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, recusa);
    avisos_.clear();
    Emitir(t);
    sefaz_->LimparRoteiros();
    EXPECT_EQ(avisos_.size(), 1);
    EXPECT_EQ(Status(), std::vector<int>{1});
    EXPECT_TRUE(Linha("descStatus").startsWith("694 - ")) << Linha("descStatus").toStdString();
    return t;
  }
  // The refused note sent again as it stands and authorised, as a program
  // of before (or another one) would: the authorisation recorded on its row.
  void AutorizadaPorOutroPrograma() {
    TVIZuNFe& nfe = menu_->VIZuNFe();
    const QString chave = Linha("chaveNfe");
    nfe.NotasFiscais().Clear();
    ASSERT_TRUE(nfe.NotasFiscais().LoadFromFile((menu_->GetEnderecoXML() + chave + "-nfe.xml").toStdString()));
    nfe.Enviar("1", false, true, false);
    const TProcNFe& p = nfe.NotasFiscais().Items(0)->NFe().procNFe;
    ASSERT_EQ(p.cStat, 100);
    AtualizaStatusNota(banco_.dados(), p.cStat, QString::fromStdString(p.xMotivo), QString::fromStdString(p.nProt),
                       "OUTRO", chave, QString::fromStdString(p.digVal));
    nfe.NotasFiscais().Clear();
  }

  QStringList Perguntas() {
    QStringList r;
    for (const auto& p : roteiro_->pedidos) r << p.mensagem.texto;
    return r;
  }
  std::vector<int> Status() {
    TConsulta q(banco_.dados(), "select Status from VendaNfe order by id");
    q.Abrir();
    std::vector<int> r;
    for (q.Primeiro(); !q.Eof(); q.Proximo()) r.push_back(q.Inteiro("Status"));
    return r;
  }
  // A column of the one note row, as text.
  QString Linha(const char* coluna) {
    TConsulta q(banco_.dados(), QString("select %1 from VendaNfe order by id").arg(coluna));
    q.Abrir();
    return q.Vazia() ? QString() : q.Texto(coluna).trimmed();
  }
  int ProximoNumero() {
    TConsulta q(banco_.dados(), "select NumeroNFHomolg from Emitente");
    q.Abrir();
    return q.Inteiro("NumeroNFHomolg");
  }

  // Everything at the moment `emSaoPaulo` of São Paulo (-03:00): the
  // program's clock shows it in the computer's zone (the next day's 01:30
  // for 22:30 when the computer keeps UTC), the authority's is the same
  // instant.
  void RelogioEm(TDateTime emSaoPaulo) {
    const TDateTime relogio = IncMinute(emSaoPaulo, 180 - MinutosAteUTC(FusoHorarioSistema()));
    DefinirRelogio([relogio] { return relogio; });
    relogioSefaz_ =
        static_cast<std::time_t>(std::llround((emSaoPaulo - EncodeDate(1970, 1, 1)) * 86400.0)) + 3 * 3600;
  }

  teste::RoteiroInstalado roteiro_;
  teste::BancoDeTeste banco_;
  std::string pasta_;
  std::atomic<std::time_t> relogioSefaz_{0};  // UTC seconds, read on the authority's thread
  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz_;
  std::unique_ptr<TFMenu> menu_;
  QPointer<TFControleEmissaoNFe> controle_;
  QPointer<TFVendaProduto> venda_;
  TExibicaoAviso avisoAnterior_;
  QStringList modais_;
  std::function<void(QDialog&)> aoModal_;  // sees each modal window before it is answered
  QStringList avisos_;
  QStringList notasPendentes_;  // the control screen's notices of a pending note
  int impressoes_ = 0;
};

// The shell knows the sale screens only through what the program registers:
// the fixed-asset screen by its form name, the product-sale screen through
// the control screen's new-note button (every test below opens it).
TEST_F(VendaPelaJanelaPrincipal, TelasDeVendaRegistradasAbremPelaJanelaPrincipal) {
  Entrar();
  EXPECT_NE(dynamic_cast<TFVendaAtivo*>(menu_->AbrirTela("TFVendaAtivo")), nullptr);
  // Registering twice keeps one entry per screen.
  RegistrarTelasDeVenda();
  int ativo = 0;
  for (const TTelaRegistrada& t : TelasRegistradas()) ativo += t.nome == QLatin1String("TFVendaAtivo");
  EXPECT_EQ(ativo, 1);
}

TEST_F(VendaPelaJanelaPrincipal, VendaAutorizadaGravadaArquivadaEImpressa) {
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);

  // The only questions were the confirmations.
  EXPECT_EQ(Perguntas().join('|').toStdString(), "CONFIRMA PRODUTO|CONFIRMA EMISSÃO");
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
  EXPECT_EQ(modais_, QStringList{"TFAcesso"});

  TConsulta v(banco_.dados(), "select * from VendaNfe");
  v.Abrir();
  ASSERT_EQ(v.Quantidade(), 1);
  EXPECT_EQ(v.Inteiro("numNota"), 1);
  EXPECT_EQ(v.Inteiro("Status"), 100);
  EXPECT_FALSE(v.Texto("Protocolo").trimmed().isEmpty());
  EXPECT_FALSE(v.Texto("DigestValue").trimmed().isEmpty());
  EXPECT_DOUBLE_EQ(v.Real("Valor"), 40.0);
  EXPECT_EQ(v.Texto("Usuario"), "MARIA");
  EXPECT_EQ(v.Texto("cfop"), "5.102");
  const QString chave = v.Texto("chaveNfe").trimmed();
  // The key carries the pinned clock's month and the pinned draw (500 plus
  // half the number, rounded down).
  EXPECT_EQ(chave.mid(2, 4), "2403");
  EXPECT_EQ(chave.mid(35, 8), "00000500");
  TConsulta i(banco_.dados(), "select Qtde from ItensVendaNfe");
  i.Abrir();
  ASSERT_EQ(i.Quantidade(), 1);
  EXPECT_DOUBLE_EQ(i.Real("Qtde"), 4.0);
  EXPECT_EQ(ProximoNumero(), 2);

  // The authorised document in the issuer's month folder, valid and signed.
  const QString arquivo = menu_->GetEnderecoXML() + chave + "-nfe.xml";
  EXPECT_TRUE(arquivo.contains("/202403/")) << arquivo.toStdString();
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
  // By hand, on 40.00: ICMS 18% = 7.20; PIS 1.65% = 0.66; COFINS 7.6% =
  // 3.04; approximate taxes 13.45% federal (5.38) + 18% state (7.20).
  EXPECT_EQ(ValorNoTotal(xml, "vICMS"), "7.20");
  EXPECT_EQ(ValorNoTotal(xml, "vPIS"), "0.66");
  EXPECT_EQ(ValorNoTotal(xml, "vCOFINS"), "3.04");
  EXPECT_EQ(ValorNoTotal(xml, "vNF"), "40.00");
  EXPECT_EQ(ValorNoTotal(xml, "vTotTrib"), "12.58");

  // One DANFE printed, of this note.
  ASSERT_EQ(impressoes_, 1);
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext '" + pasta_ + "danfe1.pdf' -", &texto), 0) << texto;
  EXPECT_NE(texto.find("DANFE"), std::string::npos) << texto;
}

// What the program places in a field is kept whole, and what is typed is read
// as written in Brazil: a customer's masked postcode is shown, sent and saved
// again as the row holds it; a duplicate typed "1.500" is one thousand five
// hundred (a text that is no number is refused naming its field); a
// reference appended after a full "Informações ao fisco" stays on the note.
TEST_F(VendaPelaJanelaPrincipal, CepDuplicataEReferenciaVaoInteirosParaANota) {
  Exec("insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) "
       "values ('CLIENTE CEP LTDA', '33444555000181', '111222333444', 'RUA UM', '1', 'CENTRO', 'SAO PAULO', "
       "'SP', '60.000-100', '3550308')");
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
  t.Edit15->setText("33444555000181");
  t.BitBtn1Click();
  EXPECT_EQ(t.Edit21->text(), "60.000-100");
  // Changed and saved: the row keeps its postcode whole.
  t.BtAlteraClick();
  t.Edit19->setText("SALA 2");
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
  t.BtGravaClick();
  TConsulta c(banco_.dados(), "select Cep, Complemento from Clientes where cnpj='33444555000181'");
  c.Abrir();
  EXPECT_EQ(c.Texto("Cep"), "60.000-100");
  EXPECT_EQ(c.Texto("Complemento"), "SALA 2");
  EXPECT_EQ(t.Edit21->text(), "60.000-100");
  // Typing still keeps to eight digits.
  t.Edit21->setFocus();
  t.Edit21->selectAll();
  QTest::keyClicks(t.Edit21, "1234567890-");
  EXPECT_EQ(t.Edit21->text(), "12345678");
  t.Edit21->setText("60.000-100");

  ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "PRODUTO TESTE", "4", "10,00"));
  t.Edit33->setText("1");
  t.cbIndPag->setCurrentText("A Prazo");
  t.cbPag->setCurrentText(QString::fromUtf8("15-Boleto Bancário"));
  t.PageControl2->setCurrentWidget(t.TabSheet6);
  ASSERT_TRUE(t.SpeedButton11->isEnabled());
  t.edFatura->setText("1");
  for (const char* valor : {"ABC", "1.50"}) {
    t.edDupl->setText("001");
    t.edvalor->setFocus();
    t.edvalor->selectAll();
    QTest::keyClicks(t.edvalor, valor);
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
    t.SpeedButton11->click();
    EXPECT_EQ(Perguntas(), QStringList{QString::fromUtf8("Campo \"R$ Valor\": '%1' não é um número (escreva como "
                                                         "1.500,00 ou 1,5)").arg(valor)});
    EXPECT_TRUE(t.cdsDuplicata.empty());
  }
  t.edvalor->selectAll();
  QTest::keyClicks(t.edvalor, "1.500");
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "Confirma fatura? "
  t.SpeedButton11->click();
  ASSERT_EQ(t.cdsDuplicata.size(), 1u);
  EXPECT_EQ(t.cdsDuplicata[0].dVDUP, 1500);

  // "Informações ao fisco" typed to its limit, then a coupon referenced.
  t.PageControl2->setCurrentWidget(t.TabSheet5);
  t.Memo3->setFocus();
  const QString digitado(995, 'A');
  QTest::keyClicks(t.Memo3, digitado + "BCDEFGHIJ");
  EXPECT_EQ(t.Memo3->toPlainText(), digitado + "BCDEF");
  t.cbRefCupom->setChecked(true);
  t.Edit86->setText("2B");
  t.EdNumeroCupom->setText("123");
  t.EdNCOO->setText("654321");
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};  // "Documento referenciado com sucesso"
  t.SpeedButton8Click();
  const QString comReferencia = digitado + "BCDEF  CUPOM REFERENCIADO :123. ";
  EXPECT_EQ(t.Memo3->toPlainText(), comReferencia);
  // Typing past the limit adds nothing, and takes nothing of the reference.
  t.Memo3->setFocus();
  t.Memo3->moveCursor(QTextCursor::End);
  QTest::keyClicks(t.Memo3, "X");
  EXPECT_EQ(t.Memo3->toPlainText(), comReferencia);

  const std::string xml = EmitirAutorizada(t);
  ASSERT_FALSE(xml.empty());
  const std::string dest = xml.substr(xml.find("<dest>"));
  EXPECT_EQ(dest.substr(dest.find("<CEP>"), 19), "<CEP>60000100</CEP>");
  EXPECT_NE(xml.find("<vDup>1500.00</vDup>"), std::string::npos);
  // (the note's texts carry single blanks)
  EXPECT_TRUE(std::regex_search(xml, std::regex("BCDEF +CUPOM REFERENCIADO :123\\.</infAdFisco>")))
      << xml.substr(xml.find("<infAdic>"));
  // The row as it was saved.
  c.Abrir();
  EXPECT_EQ(c.Texto("Cep"), "60.000-100");
}

// A small freight over items of very different values: every item's share
// is at least zero and they add up to it; the note is authorised.
TEST_F(VendaPelaJanelaPrincipal, FretePequenoSobreItensDesiguaisAutorizado) {
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
  t.Edit15->setText("11444777000161");
  t.BitBtn1Click();
  for (int i = 0; i < 6; ++i) ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "PRODUTO TESTE", "1", "1,00"));
  ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "PRODUTO TESTE", "1", "0,01"));
  ASSERT_EQ(t.Itens.size(), 7u);
  t.Edit33->setText("1");
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet3);
  t.edFrete->setFocus();
  t.edFrete->selectAll();
  QTest::keyClicks(t.edFrete, "0,10");
  const std::string xml = EmitirAutorizada(t);
  ASSERT_FALSE(xml.empty());
  teste::ConferirPartesDosItens(xml, "vFrete", 0.1_moeda);
  EXPECT_EQ(ValorNoTotal(xml, "vFrete"), "0.10");
  teste::ConferirTotaisEscritos(xml);
}

// The billing page shows the sale's own totals, with the IPI of its items:
// one installment typed as the page shows the net value is the note's net
// value, and the note is authorised.
TEST_F(VendaPelaJanelaPrincipal, ParcelaComoACobrancaMostraComIPIAutorizada) {
  Exec("update Tb_TribProduto set Cst_IPI='ipi50', Aliq_IPI=10");
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));  // 4 x 10,00
  t.cbIndPag->setCurrentText("A Prazo");
  t.cbPag->setCurrentText(QString::fromUtf8("15-Boleto Bancário"));
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet6);
  ASSERT_TRUE(t.SpeedButton11->isEnabled());
  EXPECT_EQ(t.lblTotalNotaDup->text(), "44,00");
  EXPECT_EQ(t.lblLiquido->text(), "44,00");
  t.edFatura->setText("1");
  t.edDupl->setText("001");
  t.edvalor->setFocus();
  t.edvalor->selectAll();
  QTest::keyClicks(t.edvalor, t.lblLiquido->text());
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "Confirma fatura? "
  t.SpeedButton11->click();
  ASSERT_EQ(t.cdsDuplicata.size(), 1u);
  const std::string xml = EmitirAutorizada(t);
  ASSERT_FALSE(xml.empty());
  EXPECT_EQ(ValorNoTotal(xml, "vIPI"), "4.00");
  EXPECT_EQ(ValorNoTotal(xml, "vNF"), "44.00");
  const std::vector<std::string> fatura = teste::BlocosXml(xml, "fat");
  ASSERT_EQ(fatura.size(), 1u) << xml;
  EXPECT_NE(fatura[0].find("<vOrig>44.00</vOrig>"), std::string::npos) << fatura[0];
  EXPECT_NE(fatura[0].find("<vLiq>44.00</vLiq>"), std::string::npos) << fatura[0];
  EXPECT_NE(xml.find("<vDup>44.00</vDup>"), std::string::npos);
}

// The keys of the sale screen opened inside the main window, as when it is
// a window of its own: Enter in the recipient's name searches by name, Enter
// on a focused button presses it, Enter elsewhere moves to the next field.
TEST_F(VendaPelaJanelaPrincipal, EnterNaTelaDeVendaDentroDaJanelaPrincipal) {
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NE(t.window(), static_cast<QWidget*>(&t));  // inside the main window's area
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet4);
  t.Edit15->clear();
  t.Edit14->setText("CLIENTE");
  t.Edit14->setFocus();
  QTest::keyClick(t.Edit14, Qt::Key_Return);
  ASSERT_FALSE(t.Panel19->isHidden());
  EXPECT_EQ(t.DBGrid3->rowCount(), 1);
  EXPECT_TRUE(t.DBGrid3->hasFocus());

  t.BitBtn10->setFocus();
  QTest::keyClick(t.BitBtn10, Qt::Key_Return);
  EXPECT_EQ(t.Edit15->text(), "11444777000161");
  EXPECT_TRUE(t.Panel19->isHidden());

  t.Edit21->setFocus();
  QTest::keyClick(t.Edit21, Qt::Key_Return);
  EXPECT_TRUE(t.MaskEdit3->hasFocus());
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
}

// An authorised note whose DANFE cannot be printed (the layout file the
// settings name is missing) leaves the sale screen as a printed one does:
// finished, with the next number, its items gone; only the print error is
// told on top.
TEST_F(VendaPelaJanelaPrincipal, ImpressaoFalhaDepoisDaAutorizacaoDeixaATelaComoAposImprimir) {
  struct TEstadoTela {
    QString status, numero;
    bool emitir;
    std::size_t itens;
    bool visivel;
    bool operator==(const TEstadoTela&) const = default;
  };
  const auto estado = [](TFVendaProduto& t) {
    return TEstadoTela{t.Edit2->text(), t.Edit7->text(), t.BitBtn2->isEnabled(), t.Itens.size(), t.isVisible()};
  };
  Entrar();
  TConsulta c(banco_.dados(), "select LocalRave from ConfigNfe");
  c.Abrir();
  const QString layout = c.Texto("LocalRave");
  const QString faltante = QString::fromStdString(banco_.raiz()) + "sem/layout.fr3";
  std::vector<TEstadoTela> estados;
  for (const QString& arquivo : {layout, faltante}) {
    SCOPED_TRACE(arquivo.toStdString());
    Exec("update ConfigNfe set LocalRave=:P0", {arquivo});
    avisos_.clear();
    roteiro_->pedidos.clear();
    TFVendaProduto& t = NovaVenda();
    ASSERT_NO_FATAL_FAILURE(Digitar(t));
    roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "CONFIRMA EMISSÃO"
    if (arquivo == faltante) roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Ok));  // the print's failure
    t.BitBtn2->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(Status().back(), 100);
    estados.push_back(estado(t));
    EXPECT_EQ(estados.back().numero, QString::number(ProximoNumero()).rightJustified(9, '0'));
    EXPECT_EQ(estados.back().itens, 0u);
    EXPECT_NE(estados.back().status, QString::fromUtf8("Em Digitação...."));
  }
  EXPECT_EQ(impressoes_, 1);
  // Told as a warning about an authorised note, never under the refusal
  // notice's heading ("Nota Fiscal Não Aprovada.").
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
  TConsulta v(banco_.dados(), "select chaveNfe from VendaNfe where numNota=2");
  v.Abrir();
  const QString chave = v.Texto("chaveNfe").trimmed();
  QStringList naoImpresso;
  for (const QString& m : Perguntas())
    if (m.contains(QString::fromUtf8("DANFE não foi impresso"))) naoImpresso << m;
  ASSERT_EQ(naoImpresso.size(), 1) << Perguntas().join('|').toStdString();
  EXPECT_TRUE(naoImpresso[0].startsWith("NF-e " + chave + " autorizada, mas o DANFE não foi impresso:\r"))
      << naoImpresso[0].toStdString();
  EXPECT_TRUE(naoImpresso[0].contains(QString::fromUtf8("Caminho do arquivo de impressão do DANFE \"") + faltante +
                                      QString::fromUtf8("\" inválido.")))
      << naoImpresso[0].toStdString();
  EXPECT_TRUE(naoImpresso[0].endsWith("clique no ícone Reimpressão.")) << naoImpresso[0].toStdString();
  // Apart from the number, the screen is as after the printed note.
  estados[1].numero = estados[0].numero;
  EXPECT_TRUE(estados[0] == estados[1]) << estados[0].status.toStdString() << " / " << estados[1].status.toStdString()
                                        << " emitir " << estados[0].emitir << "/" << estados[1].emitir << " visível "
                                        << estados[0].visivel << "/" << estados[1].visivel;
}

// The work area of a 1366x768 screen under a 40-pixel task bar.
constexpr int kLarguraTrabalho = 1366;
constexpr int kAlturaTrabalho = 728;

// A screen inside the main window: its frame within the area of the main
// window's screens, and nothing of its layout squeezed below its minimum.
void ConfereNaArea(QWidget* tela, const QRect& area) {
  auto* sub = qobject_cast<QMdiSubWindow*>(tela->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(area.contains(sub->geometry()))
      << "área " << area.width() << "x" << area.height() << ", tela em " << sub->x() << "," << sub->y() << " "
      << sub->width() << "x" << sub->height();
  const QSize minimo = tela->minimumSizeHint();
  EXPECT_GE(tela->width(), minimo.width());
  EXPECT_GE(tela->height(), minimo.height());
}

// A control shows its whole text: as wide as the text and inside its window.
void ConfereTextoInteiro(QWidget* w, const QString& texto) {
  EXPECT_GE(w->contentsRect().width(), w->fontMetrics().horizontalAdvance(texto)) << texto.toStdString();
  const QRect naJanela(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  EXPECT_TRUE(w->window()->rect().contains(naJanela)) << texto.toStdString();
}

// Every screen fits the work area of a 1366x768 screen with the main
// window's side bar open, and shows its values whole.
TEST_F(VendaPelaJanelaPrincipal, TelasCabemNaAreaDeTrabalhoDe1366x768) {
  const QString nomeLongo = "COMERCIO DE MATERIAIS ELETRICOS E HIDRAULICOS NOVA ESPERANCA";  // the note's 60
  const QString cnpjFormatado = "00.000.000/0000-00";
  Exec("update Emitente set Nome=:P0", {nomeLongo});
  menu_->DefinirDados(banco_.dados());
  menu_->resize(kLarguraTrabalho, kAlturaTrabalho);
  QCoreApplication::processEvents();
  {
    SCOPED_TRACE("escolha do emitente");
    QTableWidget* g = menu_->DBGrid2;
    ASSERT_TRUE(menu_->Panel1->isVisible());
    EXPECT_TRUE(menu_->Mdi->viewport()->rect().contains(menu_->Panel1->geometry()));
    ASSERT_TRUE(nomeLongo.startsWith(g->item(0, 0)->text()));  // as long as the issuer's name is kept
    EXPECT_GE(g->columnWidth(0), g->fontMetrics().horizontalAdvance(g->item(0, 0)->text()));
    EXPECT_GE(g->columnWidth(1), g->fontMetrics().horizontalAdvance(cnpjFormatado));
    EXPECT_LE(g->columnViewportPosition(1) + g->columnWidth(1), g->viewport()->width());
  }
  Entrar();
  // The login maximises the main window over the screen, which offscreen is
  // not 1366x768: it is given the work area's size instead.
  menu_->setWindowState(Qt::WindowNoState);
  menu_->resize(kLarguraTrabalho, kAlturaTrabalho);
  if (!menu_->sv->isVisible()) menu_->AlternarMenuLateral();
  ASSERT_TRUE(menu_->sv->isVisible());
  QCoreApplication::processEvents();
  const QRect area = menu_->Mdi->viewport()->rect();
  EXPECT_LE(area.width(), kLarguraTrabalho - menu_->sv->width());

  const struct {
    const char* tela;
    std::function<void()> conferir;
  } casos[] = {
      {"controle de emissão",
       [&] {
         // Opened again in the main window of this size, as the program opens it.
         delete controle_.data();
         QCoreApplication::processEvents();
         controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
         ASSERT_TRUE(controle_);
         ConfereNaArea(controle_, area);
       }},
      {"venda de produto",
       [&] {
         TFVendaProduto& t = NovaVenda();
         ConfereNaArea(&t, area);
         // Every row of the transport page at its natural height.
         t.PageControl2->setCurrentWidget(t.TabSheet3);
         QCoreApplication::processEvents();
         int campos = 0;
         for (QWidget* w : t.TabSheet3->findChildren<QWidget*>()) {
           if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) continue;
           ++campos;
           EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
         }
         EXPECT_GE(campos, 20);
       }},
      {"status do serviço",
       [&] {
         auto* status = dynamic_cast<TFStatus*>(menu_->AbrirTela("TFStatus"));
         ASSERT_NE(status, nullptr);
         QCoreApplication::processEvents();
         ConfereNaArea(status, area);
         ASSERT_TRUE(status->lbStatus->text().contains("107")) << status->lbStatus->text().toStdString();
         for (QLabel* l : {status->lbAmbiente, status->lbStatus, status->lbVersao, status->lbUF, status->lbEnvio,
                           status->lbRetorno, status->lbTempo})
           ConfereTextoInteiro(l, l->text());
       }},
      {"relação de arquivos XML",
       [&] {
         bool aberta = false;
         aoModal_ = [&](QDialog& d) {
           auto* relacao = dynamic_cast<TFRelacaoArqXml*>(&d);
           if (relacao == nullptr) return;
           aberta = true;
           d.show();
           QCoreApplication::processEvents();
           EXPECT_LE(d.frameGeometry().width(), kLarguraTrabalho);
           EXPECT_LE(d.frameGeometry().height(), kAlturaTrabalho);
           QTableWidget* g = relacao->sg;
           EXPECT_GE(g->columnWidth(0), g->fontMetrics().horizontalAdvance(QString(44, '8')));
           EXPECT_LE(g->columnViewportPosition(1) + g->columnWidth(1), g->viewport()->width());
           d.hide();
         };
         // The control screen hands over to the sale screen: opened again.
         controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
         ASSERT_TRUE(controle_);
         controle_->SpeedButton10->click();
         aoModal_ = nullptr;
         EXPECT_TRUE(aberta);
       }},
      {"parâmetros fiscais do produto",
       [&] {
         bool aberta = false;
         aoModal_ = [&](QDialog& d) {
           auto* prod = dynamic_cast<TFAlteraProd*>(&d);
           if (prod == nullptr) return;
           aberta = true;
           d.show();
           prod->Abas->setCurrentIndex(1);
           prod->NovaLinha();
           QCoreApplication::processEvents();
           ASSERT_TRUE(prod->PainelVisivel());
           EXPECT_LE(d.frameGeometry().width(), kLarguraTrabalho);
           EXPECT_LE(d.frameGeometry().height(), kAlturaTrabalho);
           for (QPushButton* b : {prod->BitBtn4, prod->BitBtn5, prod->BtnSair}) {
             const QRect r(b->mapTo(&d, QPoint(0, 0)), b->size());
             EXPECT_TRUE(b->isVisible() && d.rect().contains(r)) << b->text().toStdString();
             EXPECT_GE(b->height(), b->minimumSizeHint().height()) << b->text().toStdString();
           }
           d.hide();
         };
         auto* produtos = dynamic_cast<TFProdutos*>(menu_->AbrirTela("TFProdutos"));
         ASSERT_NE(produtos, nullptr);
         ConfereNaArea(produtos, area);
         produtos->DBGrid2->setCurrentCell(0, 0);
         produtos->SpeedButton1->click();
         aoModal_ = nullptr;
         EXPECT_TRUE(aberta);
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tela);
    c.conferir();
  }
  // The other screens of the side bar and the menus.
  for (const char* nome : {"TFVendaAtivo", "TFEmitente", "TFTransportador", "TFAlteraNFE", "TFCFOP", "TfrmNCM",
                           "TFParametros", "TFVersao", "TFEnviaXml", "TFAutorizado", "TFMaterialConsumo",
                           "TFConfiguraEmail", "TfrmCadNCM"}) {
    SCOPED_TRACE(nome);
    QWidget* tela = menu_->AbrirTela(nome);
    if (tela == nullptr) continue;  // a modal one
    QCoreApplication::processEvents();
    ConfereNaArea(tela, area);
  }
}

// Each answer of the authority as the screens leave it: the note's rows,
// the next number, the notice; no DANFE, and only the confirmation asked.
TEST_F(VendaPelaJanelaPrincipal, RespostasDaAutoridade) {
  const QString reenvia = QString::fromUtf8("Localize a Nota na relação e clique no ícone reenvia.");
  const struct {
    int cStat;
    std::vector<int> status;  // VendaNfe rows, in order
    int avanco;               // of the next number
    bool aviso;
    QString solucao;
  } casos[] = {
      // The number is taken before the send: it advances whatever the answer.
      {110, {110}, 1, false, {}},
      {204, {11}, 1, true, reenvia},
      {539, {11}, 1, true, reenvia},
      // The notice asks for the resend: the row waits for it, pending.
      {234, {11}, 1, true, "Feche o Emissor.\n" + reenvia},
  };
  Entrar();
  int numero = 10;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cStat);
    // A number of its own per case: the authority remembers every key.
    ++numero;
    Exec("delete from VendaNfe");
    Exec("update Emitente set NumeroNFHomolg=:P0", {numero});
    banco_.dados().QEmitente.Abrir();
    sefaz_->LimparRoteiros();
    autoridade::TRoteiro r;
    r.cStatItens = {c.cStat};
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, r);
    avisos_.clear();
    TFVendaProduto& t = NovaVenda();
    ASSERT_NO_FATAL_FAILURE(Digitar(t));
    roteiro_->pedidos.clear();
    Emitir(t);
    EXPECT_EQ(Perguntas().join('|').toStdString(), "CONFIRMA EMISSÃO");
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(ProximoNumero(), numero + c.avanco);
    EXPECT_EQ(impressoes_, 0);
    ASSERT_EQ(avisos_.size(), c.aviso ? 1 : 0) << avisos_.join('\n').toStdString();
    if (c.aviso) {
      EXPECT_TRUE(avisos_[0].contains(QString::number(c.cStat))) << avisos_[0].toStdString();
      EXPECT_TRUE(avisos_[0].endsWith(" / " + c.solucao)) << avisos_[0].toStdString();
    }
  }
}

// The connection drops after the authority took the note: its row stays,
// and the control screen's status query then records it as authorised,
// with everything an authorised note keeps.
TEST_F(VendaPelaJanelaPrincipal, ConexaoPerdidaDepoisDoRecebimento) {
  PerderConexaoDepoisDoRecebimento();
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  EXPECT_EQ(Perguntas().join('|').toStdString(), "CONFIRMA PRODUTO|CONFIRMA EMISSÃO");
  EXPECT_EQ(Status(), std::vector<int>{11});
  // Taken before the send and held by the note that may be authorised.
  EXPECT_EQ(ProximoNumero(), 2);
  EXPECT_EQ(avisos_.size(), 1);
  EXPECT_EQ(impressoes_, 0);

  controle_->dtInicial->setDate(QDate(2024, 3, 1));
  controle_->dtFinal->setDate(QDate(2024, 3, 31));
  controle_->sbPesquisaClick();
  controle_->SelecionarLinha(0);
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "Confirma Opção? "
  controle_->SpeedButton11->click();
  EXPECT_EQ(Perguntas().join('|').toStdString(), "Confirma Opção? ");
  EXPECT_EQ(Status(), std::vector<int>{100});
  // Recorded with its proof, and the stored note completed with the
  // authorisation, as a resend or the recovery would: it can be cancelled.
  TConsulta v(banco_.dados(), "select Protocolo, DigestValue, chaveNfe from VendaNfe");
  v.Abrir();
  EXPECT_EQ(v.Texto("Protocolo").size(), 15);
  EXPECT_FALSE(v.Texto("DigestValue").isEmpty());
  const std::string xml =
      teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos);
  EXPECT_NE(xml.find("<protNFe"), std::string::npos);
  controle_->sbPesquisaClick();
  controle_->SelecionarLinha(0);
  controle_->SpeedButton2->click();
  auto* painel = PainelDoControle<TPainelCancelamento>();
  ASSERT_NE(painel, nullptr);
  painel->Edit2->setText("CLIENTE DESISTIU DA COMPRA");
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
  painel->SpeedButton6->click();
  EXPECT_EQ(Status(), std::vector<int>{135}) << Perguntas().join('|').toStdString();
}

// The authority took the sale's batch and its answer never came: "Emitir"
// again on the same screen asks about that note first. While the authority
// is still silent nothing is sent; once it answers, the note it authorised
// is the sale's, under its first number: printed, recorded with its proof,
// and no second note.
TEST_F(VendaPelaJanelaPrincipal, VendaSemRespostaEmitidaDeNovoFicaUmaSoNota) {
  autoridade::TRoteiro assincrono;
  assincrono.Modo = autoridade::TModoAutorizacao::Assincrono;
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, assincrono);
  autoridade::TRoteiro mudo;
  mudo.Falha = autoridade::TFalha::Desconectar;
  mudo.Repeticoes = 0;
  sefaz_->Roteirizar(autoridade::TServico::RetAutorizacao, mudo);
  // The receipt's waits between queries pass at once.
  menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{11});
  ASSERT_EQ(avisos_.size(), 1);
  EXPECT_TRUE(t.BitBtn2->isEnabled());

  // Still no answer: told, and nothing sent.
  avisos_.clear();
  roteiro_->pedidos.clear();
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  ASSERT_EQ(avisos_.size(), 1);
  EXPECT_TRUE(avisos_[0].contains("000000001")) << avisos_[0].toStdString();
  EXPECT_TRUE(avisos_[0].contains("Reenvia")) << avisos_[0].toStdString();
  EXPECT_TRUE(Perguntas().isEmpty()) << Perguntas().join('|').toStdString();
  EXPECT_EQ(Status(), std::vector<int>{11});
  EXPECT_EQ(ProximoNumero(), 2);

  // The authority answers again.
  sefaz_->LimparRoteiros();
  avisos_.clear();
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
  ASSERT_EQ(Perguntas().size(), 1);
  EXPECT_TRUE(Perguntas()[0].startsWith(QString::fromUtf8("A NF-e nº 000000001 desta venda, enviada antes, foi "
                                                          "autorizada")))
      << Perguntas()[0].toStdString();
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), 1);
  EXPECT_EQ(ProximoNumero(), 2);
  EXPECT_EQ(impressoes_, 1);
  EXPECT_TRUE(t.Itens.empty());
  TConsulta v(banco_.dados(), "select numNota, Status, Protocolo, DigestValue, chaveNfe from VendaNfe");
  v.Abrir();
  ASSERT_EQ(v.Quantidade(), 1);
  EXPECT_EQ(v.Inteiro("numNota"), 1);
  EXPECT_EQ(v.Inteiro("Status"), 100);
  EXPECT_EQ(v.Texto("Protocolo").size(), 15);
  EXPECT_FALSE(v.Texto("DigestValue").isEmpty());
  const std::string xml =
      teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
  EXPECT_NE(xml.find("<protNFe"), std::string::npos);
}

// A resend the authority refused sends nobody back to "Reenvia": the control
// screen names the refusal and what can be done, a second "Reenvia" of the
// same note sends nothing, and the sale screen's "Emitir" takes the note
// back for the mended sale, under its number.
TEST_F(VendaPelaJanelaPrincipal, ReenvioRecusadoNaoVoltaAoReenvia) {
  TFVendaProduto& t = VendaSemResposta(false);
  const QString recusa = ReenviaRecusado(false);
  EXPECT_TRUE(recusa.startsWith("228 - ") && recusa.contains("Excluir Registro") && recusa.contains("inutilize"))
      << recusa.toStdString();
  // A refused note, as the sale screen's own refusal leaves it too.
  EXPECT_EQ(Status(), std::vector<int>{1});
  EXPECT_TRUE(Linha("descStatus").startsWith("228 - ")) << Linha("descStatus").toStdString();

  const int envios = Pedidos(autoridade::TServico::Autorizacao);
  ListarNoControle();
  controle_->SelecionarLinha(0);
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
  controle_->SpeedButton4->click();
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
  ASSERT_EQ(Perguntas().size(), 1);
  EXPECT_TRUE(Perguntas()[0].contains(QString::fromUtf8("não foi alterada")) && Perguntas()[0].contains("228") &&
              Perguntas()[0].contains("Excluir Registro"))
      << Perguntas()[0].toStdString();

  // The sale screen: the refusal told, with what can be done; nothing sent.
  ASSERT_TRUE(venda_);
  avisos_.clear();
  roteiro_->pedidos.clear();
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  ASSERT_EQ(avisos_.size(), 1);
  EXPECT_TRUE(avisos_[0].contains("228") && avisos_[0].contains(QString::fromUtf8("mesmo número")) &&
              !avisos_[0].contains("Reenvia"))
      << avisos_[0].toStdString();
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
  EXPECT_EQ(Status(), std::vector<int>{1});
  // Mended, it goes under the same number and is authorised.
  avisos_.clear();
  Emitir(t);
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
  ASSERT_EQ(Notas().size(), 1u);
  EXPECT_EQ(std::get<0>(Notas()[0]), 1);
  EXPECT_EQ(std::get<1>(Notas()[0]), 100);
  EXPECT_EQ(ProximoNumero(), 2);
}

// Sale A's note refused and its number freed ("Excluir Registro"); sale B
// takes that number, and that row, and is authorised. "Emitir" on A's
// screen, still open, is told that its note was not authorised and its
// number freed: B's note is neither its note nor printed again, B's row is
// left alone, and A is issued as a note of its own. The control screen
// lists each row as it stands without being searched again.
TEST_F(VendaPelaJanelaPrincipal, NumeroLiberadoDoReenvioRecusadoNaoEhDestaVenda) {
  TFVendaProduto& t = VendaSemResposta(false);
  EXPECT_TRUE(ReenviaRecusado(false).startsWith("228 - "));
  ConferirNumeroLiberadoTomado(t);
}

TEST_F(VendaPelaJanelaPrincipal, NumeroLiberadoDoLoteRecusadoNaoEhDestaVenda) {
  TFVendaProduto& t = VendaSemResposta(true);
  const QString recusa = ReenviaRecusado(true);
  EXPECT_TRUE(recusa.startsWith("694 - ") && recusa.contains("Excluir Registro")) << recusa.toStdString();
  ConferirNumeroLiberadoTomado(t);
}

// The batch refused (694), the answer of its receipt lost: the recovery
// reads the refusal, and the note is a refused note as every path leaves
// one (stored, not sent, with its code). The sale screen that sent it is
// still open and holds it: the recovery's message leaves it to that screen
// (told once). "Reenvia" says so and sends nothing, whatever the authority
// would answer now (a refusal again, or an authorisation). The sale screen
// is told the refusal at its next "Emitir" and keeps the number; "Reenvia"
// still sends nothing while the screen mends it, and the mended note is the
// sale's one note.
TEST_F(VendaPelaJanelaPrincipal, RecusaLidaPelaRecuperacaoNaoEhReenviadaEFicaComAVenda) {
  TFVendaProduto& t = VendaSemResposta(true);
  const QString recuperacao = RecuperacaoAoIniciar().join('\n');
  // The authority's whole reason, stored and told: the person reads what to mend.
  const QString motivo = QString::fromUtf8("694 - Rejeição: Não informado o grupo de ICMS para a UF de destino");
  // The open sale screen holds the note and tells it itself.
  EXPECT_FALSE(recuperacao.contains(QString::fromUtf8("NF-e nº 000000001")))
      << recuperacao.toStdString();
  ASSERT_EQ(Status(), std::vector<int>{1});
  EXPECT_EQ(Linha("descStatus"), motivo);
  EXPECT_EQ(Linha("Enviada"), "0");
  EXPECT_EQ(Linha("Recibo"), "");

  const int envios = Pedidos(autoridade::TServico::Autorizacao);
  const int consultas = Pedidos(autoridade::TServico::ConsultaProtocolo);
  auto reenviaNadaEnvia = [&](const char* quando) {
    for (const bool recusaria : {true, false}) {
      SCOPED_TRACE(std::string(quando) + (recusaria ? ", a SEFAZ recusaria" : ", a SEFAZ autorizaria"));
      sefaz_->LimparRoteiros();
      if (recusaria) {
        autoridade::TRoteiro recusa;
        recusa.cStatItens = {228};
        recusa.Repeticoes = 0;
        sefaz_->Roteirizar(autoridade::TServico::Autorizacao, recusa);
      }
      const QStringList dito = Reenvia();
      ASSERT_EQ(dito.size(), 1) << dito.join('|').toStdString();
      EXPECT_TRUE(dito[0].startsWith(QString::fromUtf8("A NF-e nº 1 foi rejeitada pela SEFAZ (694 - ")) &&
                  dito[0].contains("Nada foi enviado") && dito[0].contains("Excluir Registro"))
          << dito[0].toStdString();
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
      EXPECT_EQ(Pedidos(autoridade::TServico::ConsultaProtocolo), consultas);
      EXPECT_EQ(Status(), std::vector<int>{1});
      EXPECT_TRUE(Linha("descStatus").startsWith("694 - "));
    }
    sefaz_->LimparRoteiros();
  };
  reenviaNadaEnvia("recusa lida pela recuperação");

  // The sale screen: told the refusal, with what can be done; nothing sent.
  ASSERT_TRUE(venda_);
  avisos_.clear();
  roteiro_->pedidos.clear();
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  ASSERT_EQ(avisos_.size(), 1);
  EXPECT_TRUE(avisos_[0].contains("000000001") && avisos_[0].contains(motivo) &&
              avisos_[0].contains(QString::fromUtf8("mesmo número")))
      << avisos_[0].toStdString();
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
  reenviaNadaEnvia("nota em correção na tela de venda");

  // Mended, it goes under the same number and is authorised: one note.
  avisos_.clear();
  Emitir(t);
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
  ASSERT_EQ(Notas().size(), 1u);
  EXPECT_EQ(std::get<0>(Notas()[0]), 1);
  EXPECT_EQ(std::get<1>(Notas()[0]), 100);
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios + 1);
  EXPECT_EQ(ProximoNumero(), 2);
}

// The refused note a sale screen mends, settled elsewhere all the same:
// authorised (sent again as it stands by another program), its number
// voided, or freed ("Excluir Registro"). The next "Emitir" says what became
// of it first. Authorised, it is the sale's note: nothing else is issued;
// voided or freed, the sale goes as a new note only after saying so. No
// number is left at 217, and the sale has one authorised note.
TEST_F(VendaPelaJanelaPrincipal, NotaRecusadaEmCorrecaoResolvidaEmOutroLugar) {
  Entrar();
  for (const char* como : {"autorizada", "inutilizado", "liberado"}) {
    SCOPED_TRACE(como);
    const QString c = QString::fromLatin1(como);
    // Each case under numbers of its own: the authority keeps the notes of
    // the cases before.
    const int numero = ProximoNumero();
    const QString nove = QString::number(numero).rightJustified(9, '0');
    TFVendaProduto& t = VendaRecusada();
    ASSERT_FALSE(HasFailure());
    const QString chaveRecusada = Linha("chaveNfe");
    if (c == "autorizada") {
      ASSERT_NO_FATAL_FAILURE(AutorizadaPorOutroPrograma());
    } else if (c == "inutilizado") {
      ASSERT_EQ(teste::InutilizacaoConcedida(banco_.dados(), numero), 1);
    } else {
      ListarNoControle();
      controle_->SelecionarLinha(0);
      roteiro_->pedidos.clear();
      roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "Confirma exclusão ..."
      controle_->ExcluirRegistro1Click();
      ASSERT_EQ(Status(), std::vector<int>{0}) << Perguntas().join('|').toStdString();
    }
    const int envios = Pedidos(autoridade::TServico::Autorizacao);
    const int impressas = impressoes_;
    ASSERT_TRUE(venda_);
    avisos_.clear();
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok), RespostaJanela(TResultadoModal::Sim)};
    t.BitBtn2->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
    ASSERT_FALSE(Perguntas().isEmpty());
    const std::vector<int> status = Status();
    EXPECT_EQ(std::count(status.begin(), status.end(), 217), 0);
    if (c == "autorizada") {
      EXPECT_EQ(Perguntas().size(), 1) << Perguntas().join('|').toStdString();
      EXPECT_TRUE(Perguntas()[0].startsWith(
          QString::fromUtf8("A NF-e nº %1 desta venda, enviada antes, foi autorizada pela SEFAZ").arg(nove)))
          << Perguntas()[0].toStdString();
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
      ASSERT_EQ(Notas().size(), 1u);
      EXPECT_EQ(Notas()[0], std::make_tuple(numero, 100, 40.0, chaveRecusada));
      EXPECT_EQ(ProximoNumero(), numero + 1);
    } else {
      ASSERT_EQ(Perguntas().size(), 2) << Perguntas().join('|').toStdString();
      EXPECT_TRUE(Perguntas()[0].contains(QString::fromUtf8("não foi autorizada")) && Perguntas()[0].contains(c) &&
                  Perguntas()[0].contains(nove))
          << Perguntas()[0].toStdString();
      EXPECT_EQ(Perguntas()[1], QString::fromUtf8("CONFIRMA EMISSÃO"));
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios + 1);
      // The sale's one note: under a new number when its number was
      // voided, under the freed one otherwise.
      int autorizadas = 0;
      for (const auto& n : Notas()) autorizadas += std::get<1>(n) == 100;
      EXPECT_EQ(autorizadas, 1);
      EXPECT_EQ(std::get<1>(Notas().back()), 100);
      EXPECT_EQ(std::get<0>(Notas().back()), c == "inutilizado" ? numero + 1 : numero);
    }
    EXPECT_EQ(impressoes_, impressas + 1);
  }
}

// The sale screen closed while its note waits for the authority: a new
// note first shows the notice of that pending note, and no sale screen.
TEST_F(VendaPelaJanelaPrincipal, NotaPendenteAvisadaAoIniciarNovaNota) {
  PerderConexaoDepoisDoRecebimento();
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{11});
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "Fecha esta página"
  t.Image1Click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(venda_);
  controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
  ASSERT_TRUE(controle_);
  controle_->SpeedButton1->click();
  EXPECT_EQ(notasPendentes_, QStringList{"1 11"});
  for (QWidget* w : menu_->findChildren<QWidget*>()) EXPECT_EQ(dynamic_cast<TFVendaProduto*>(w), nullptr);
}

// The customer search by name shows its list on the page itself: wholly in
// view without scrolling, with room for several rows of whole names and tax
// IDs. A search with nothing typed says so.
TEST_F(VendaPelaJanelaPrincipal, ListaDeClientesVisivelSemRolar) {
  Exec("insert into Clientes (Nome, cnpj, Cidade, Estado) "
       "values ('CLIENTE DE NOME BEM LONGO COMERCIO E REPRESENTACOES', '52998224725', 'CAMPINAS', 'SP')");
  Entrar();
  // The main window at the work area's size (offscreen it is not maximised
  // to a 1366x768 screen).
  menu_->setWindowState(Qt::WindowNoState);
  menu_->resize(kLarguraTrabalho, kAlturaTrabalho);
  QCoreApplication::processEvents();
  TFVendaProduto& t = NovaVenda();
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet4);
  QCoreApplication::processEvents();
  t.Edit14->clear();
  t.Edit15->clear();
  t.Edit14->setFocus();
  roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Ok));
  QTest::keyClick(t.Edit14, Qt::Key_Return);
  EXPECT_EQ(Perguntas(), QStringList{"Informe o nome ou o CNPJ/CPF do cliente para pesquisar"});
  EXPECT_TRUE(t.Panel19->isHidden());

  t.Edit14->setText("CLIENTE");
  QTest::keyClick(t.Edit14, Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_TRUE(t.Panel19->isVisible());
  QTableWidget* g = t.DBGrid3;
  ASSERT_EQ(g->rowCount(), 2);
  EXPECT_TRUE(g->hasFocus());
  // Nothing of the list or its buttons is clipped by a scrolling area.
  for (QWidget* w : {static_cast<QWidget*>(g), static_cast<QWidget*>(t.BitBtn10), static_cast<QWidget*>(t.BitBtn11)})
    EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect()) << w->metaObject()->className();
  EXPECT_GE(g->viewport()->height(), 5 * g->rowHeight(0));
  for (int l = 0; l < g->rowCount(); ++l)
    for (int c : {0, 1})
      EXPECT_GE(g->columnWidth(c), g->fontMetrics().horizontalAdvance(g->item(l, c)->text())) << l << "," << c;
  EXPECT_LE(g->columnViewportPosition(1) + g->columnWidth(1), g->viewport()->width());
  EXPECT_EQ(Perguntas().size(), 1);
}

// Enter on the product fields goes from the quantity through the item's
// fields to "Adiciona", and presses it; then the description is ready for
// the next item.
TEST_F(VendaPelaJanelaPrincipal, EnterNosCamposDoProdutoChegaAoAdiciona) {
  TFVendaProduto& t = AbrirVenda();
  QApplication::setActiveWindow(menu_.get());
  ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
  t.PageControl2->setCurrentWidget(t.TabSheet2);
  QCoreApplication::processEvents();
  ASSERT_TRUE(t.edDescricao->hasFocus());
  t.edDescricao->setText("PRODUTO TESTE");
  QTest::keyClick(t.edDescricao, Qt::Key_Return);  // one product: its price
  ASSERT_TRUE(t.Edit12->hasFocus());
  QTest::keyClicks(t.Edit12, "4");
  roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "CONFIRMA PRODUTO"
  QStringList caminho;
  for (int i = 0; i < 8 && t.Itens.empty(); ++i) {
    QWidget* foco = QApplication::focusWidget();
    ASSERT_NE(foco, nullptr);
    caminho << (qobject_cast<QPushButton*>(foco) ? qobject_cast<QPushButton*>(foco)->text() : foco->metaObject()->className());
    QTest::keyClick(foco, Qt::Key_Return);
  }
  ASSERT_EQ(t.Itens.size(), 1u) << caminho.join(" > ").toStdString();
  EXPECT_EQ(caminho.last(), "&Adiciona") << caminho.join(" > ").toStdString();
  EXPECT_TRUE(t.Itens[0].Qtde == 4);  // the quantity typed
  EXPECT_EQ(Perguntas(), QStringList{"CONFIRMA PRODUTO"});
  EXPECT_TRUE(t.edDescricao->hasFocus());
}

// The preview windows (the DANFE of a note, the control screen's list of
// notes) open within the available area of the screen, at most of its size,
// at the page's width (a whole page is too small to read); the DANFE's PDF
// export offers the note's key as its name.
TEST_F(VendaPelaJanelaPrincipal, VisualizacoesCabemNaTela) {
  Exec("update Emitente set VisualizaDANFE='V'");
  banco_.dados().QEmitente.Abrir();
  int janelas = 0;
  QString pedidoPdf;
  // Looks at the preview window once it is open, exports the PDF with the
  // offered name and closes it.
  QTimer vigia;
  vigia.setInterval(50);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    auto* janela = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    auto* previa = janela == nullptr ? nullptr : janela->findChild<QPrintPreviewWidget*>("previa");
    if (previa == nullptr) return;
    ++janelas;
    const QRect disponivel = janela->screen()->availableGeometry();
    EXPECT_TRUE(disponivel.contains(janela->frameGeometry()))
        << janela->frameGeometry().width() << "x" << janela->frameGeometry().height() << " em "
        << disponivel.width() << "x" << disponivel.height();
    EXPECT_GE(janela->width(), disponivel.width() * 8 / 10);
    EXPECT_GE(janela->height(), disponivel.height() * 7 / 10);
    EXPECT_EQ(previa->zoomMode(), QPrintPreviewWidget::FitToWidth);
    QPushButton* exportar = nullptr;
    for (QPushButton* b : janela->findChildren<QPushButton*>()) {
      const QRect r(b->mapTo(janela, QPoint(0, 0)), b->size());
      if (b->isVisible()) {
        EXPECT_TRUE(janela->rect().contains(r)) << b->text().toStdString();
      }
      if (b->text() == "Exportar PDF") exportar = b;
    }
    ASSERT_NE(exportar, nullptr);
    roteiro_->respostas.push_back(QString::fromStdString(pasta_ + "exportado.pdf"));
    exportar->click();
    pedidoPdf = roteiro_->pedidos.back().pasta;
    janela->reject();
  });
  vigia.start();

  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{100});
  ASSERT_EQ(janelas, 1);
  TConsulta v(banco_.dados(), "select chaveNfe from VendaNfe");
  v.Abrir();
  EXPECT_TRUE(pedidoPdf.endsWith("/" + v.Texto("chaveNfe").trimmed() + "-nfe.pdf")) << pedidoPdf.toStdString();
  EXPECT_TRUE(QFileInfo(QString::fromStdString(pasta_ + "exportado.pdf")).size() > 0);

  controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
  ASSERT_TRUE(controle_);
  controle_->dtInicial->setDate(QDate(2024, 3, 1));
  controle_->dtFinal->setDate(QDate(2024, 3, 31));
  controle_->sbPesquisaClick();
  controle_->SpeedButton3Click();
  EXPECT_EQ(janelas, 2);
  EXPECT_TRUE(pedidoPdf.endsWith("/MOVIMENTO DAS NOTAS FISCAIS.pdf")) << pedidoPdf.toStdString();
}

// A note cancelled from the control screen: the cancellation ends with its
// message and the list shows the note as cancelled. Esc closes the
// correction-letter panel, not the main window.
TEST_F(VendaPelaJanelaPrincipal, CancelamentoTerminaComMensagemENotaCancelada) {
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{100});
  controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
  ASSERT_TRUE(controle_);
  QApplication::setActiveWindow(menu_.get());
  controle_->dtInicial->setDate(QDate(2024, 3, 1));
  controle_->dtFinal->setDate(QDate(2024, 3, 31));
  controle_->sbPesquisaClick();
  controle_->SelecionarLinha(0);

  roteiro_->pedidos.clear();
  roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "Confirma correção da nota 1"
  controle_->SpeedButton7->click();
  auto* carta = PainelDoControle<TPainelCartaCorrecao>();
  ASSERT_NE(carta, nullptr);
  ASSERT_TRUE(carta->isVisible());
  ASSERT_TRUE(carta->edTextoCorrecao->hasFocus());
  QTest::keyClick(carta->edTextoCorrecao, Qt::Key_Escape);
  EXPECT_FALSE(carta->isVisible());
  EXPECT_TRUE(menu_->isVisible());
  EXPECT_TRUE(controle_);

  controle_->SelecionarLinha(0);
  controle_->SpeedButton2->click();
  auto* painel = PainelDoControle<TPainelCancelamento>();
  ASSERT_NE(painel, nullptr);
  ASSERT_TRUE(painel->isVisible());
  painel->Edit2->setText("CLIENTE DESISTIU DA COMPRA");
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
  painel->SpeedButton6->click();
  ASSERT_EQ(Status(), std::vector<int>{135});
  const QStringList perguntas = Perguntas();
  ASSERT_EQ(perguntas.size(), 2) << perguntas.join('|').toStdString();
  EXPECT_TRUE(perguntas[1].startsWith("NF-e 1 cancelada.\rProtocolo do cancelamento: ")) << perguntas[1].toStdString();
  const QModelIndex status = controle_->Modelo->index(0, 5);
  EXPECT_TRUE(status.data().toString().startsWith("Cancelada - ")) << status.data().toString().toStdString();
}

// The cancellation panel driven by keys, over the list of two authorised
// notes: it is opaque and names its note; Esc closes it (keeping what was
// typed for that note), another note starts with an empty justification,
// and Enter in the justification confirms.
TEST_F(VendaPelaJanelaPrincipal, PainelDeCancelamentoPeloTeclado) {
  Entrar();
  menu_->setWindowState(Qt::WindowNoState);
  menu_->resize(kLarguraTrabalho, kAlturaTrabalho);
  if (!menu_->sv->isVisible()) menu_->AlternarMenuLateral();
  QCoreApplication::processEvents();
  for (int i = 0; i < 2; ++i) {
    controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
    ASSERT_TRUE(controle_);
    TFVendaProduto& t = NovaVenda();
    ASSERT_NO_FATAL_FAILURE(Digitar(t));
    Emitir(t);
  }
  ASSERT_EQ(Status(), (std::vector<int>{100, 100}));
  controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
  ASSERT_TRUE(controle_);
  QApplication::setActiveWindow(menu_.get());
  controle_->dtInicial->setDate(QDate(2024, 3, 1));
  controle_->dtFinal->setDate(QDate(2024, 3, 31));
  controle_->sbPesquisaClick();
  auto chave = [this](int numero) {
    TConsulta q(banco_.dados(), "select chaveNfe from VendaNfe where numNota=:P0");
    q.SetParametro(0, numero);
    q.Abrir();
    return q.Texto("chaveNfe").trimmed();
  };
  // The list is in descending order: note 2, then note 1.
  const auto abrir = [&](int linha) -> TPainelCancelamento* {
    controle_->SelecionarLinha(linha);
    controle_->SpeedButton2->click();
    auto* painel = PainelDoControle<TPainelCancelamento>();
    if (painel == nullptr || !painel->isVisible()) return nullptr;
    return painel;
  };
  TPainelCancelamento* painel = abrir(0);
  ASSERT_NE(painel, nullptr);
  EXPECT_TRUE(painel->autoFillBackground());
  EXPECT_EQ(painel->palette().color(painel->backgroundRole()).alpha(), 255);
  const QRect sobre(painel->mapTo(controle_, QPoint(0, 0)), painel->size());
  EXPECT_TRUE(controle_->rect().contains(sobre))
      << sobre.x() << "," << sobre.y() << " " << sobre.width() << "x" << sobre.height() << " in "
      << controle_->width() << "x" << controle_->height();
  EXPECT_TRUE(painel->lbNota->text().contains("NF-e 2 ")) << painel->lbNota->text().toStdString();
  EXPECT_TRUE(painel->lbNota->text().contains(QString::fromUtf8("Série 1"))) << painel->lbNota->text().toStdString();
  EXPECT_TRUE(painel->lbNota->text().contains("CLIENTE TESTE LTDA")) << painel->lbNota->text().toStdString();
  EXPECT_TRUE(painel->lbNota->text().contains(chave(2))) << painel->lbNota->text().toStdString();
  ConfereTextoInteiro(painel->lbNota, chave(2));
  ASSERT_TRUE(painel->Edit2->hasFocus());
  QTest::keyClicks(painel->Edit2, "CLIENTE DESISTIU");
  QTest::keyClick(painel->Edit2, Qt::Key_Escape);
  EXPECT_FALSE(painel->isVisible());
  ASSERT_TRUE(controle_);
  EXPECT_TRUE(menu_->isVisible());
  // The same note again: what was typed for it is still there.
  ASSERT_EQ(abrir(0), painel);
  EXPECT_EQ(painel->Edit2->text(), "CLIENTE DESISTIU");
  QTest::keyClick(painel->Edit2, Qt::Key_Escape);
  EXPECT_FALSE(painel->isVisible());

  // Another note: an empty justification, and its own number and key.
  ASSERT_EQ(abrir(1), painel);
  EXPECT_TRUE(painel->Edit2->text().isEmpty());
  EXPECT_TRUE(painel->lbNota->text().contains("NF-e 1 ")) << painel->lbNota->text().toStdString();
  EXPECT_TRUE(painel->lbNota->text().contains(chave(1))) << painel->lbNota->text().toStdString();
  QTest::keyClicks(painel->Edit2, "CLIENTE DESISTIU DA COMPRA");
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
  QTest::keyClick(painel->Edit2, Qt::Key_Return);
  EXPECT_EQ(Status(), (std::vector<int>{135, 100}));
  const QStringList perguntas = Perguntas();
  ASSERT_EQ(perguntas.size(), 2) << perguntas.join('|').toStdString();
  EXPECT_EQ(perguntas[0], "Tem certeza que deseja cancelar a nota 1");
  EXPECT_FALSE(painel->isVisible());
  // And the next note's panel opens empty.
  ASSERT_EQ(abrir(0), painel);
  EXPECT_TRUE(painel->Edit2->text().isEmpty());
  QTest::keyClick(painel->Edit2, Qt::Key_Escape);
}

// The control screen in the main window of a 1366x768 screen: its list
// takes the room of the work area and has the keys, "Atualiza Status" is
// in view, and a note shows the time it was issued and its customer (in
// homologation too, where the note itself carries the authority's text).
TEST_F(VendaPelaJanelaPrincipal, ControleOcupaATelaComHoraEClienteDaNota) {
  Entrar();
  menu_->setWindowState(Qt::WindowNoState);
  menu_->resize(kLarguraTrabalho, kAlturaTrabalho);
  if (!menu_->sv->isVisible()) menu_->AlternarMenuLateral();
  QCoreApplication::processEvents();
  TFVendaProduto& t = NovaVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{100});
  delete venda_.data();
  delete controle_.data();
  QCoreApplication::processEvents();

  QApplication::setActiveWindow(menu_.get());
  controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
  ASSERT_TRUE(controle_);
  QCoreApplication::processEvents();
  const QRect area = menu_->Mdi->viewport()->rect();
  ConfereNaArea(controle_, area);
  auto* sub = qobject_cast<QMdiSubWindow*>(controle_->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_GE(sub->height(), area.height() * 9 / 10);
  EXPECT_GE(sub->width(), area.width() * 9 / 10);
  QTableView* g = controle_->DBGrid1;
  EXPECT_GE(g->viewport()->height(), 12 * g->verticalHeader()->defaultSectionSize())
      << g->viewport()->height() << " in " << area.height();
  // The keys go to the list, and Enter there leaves the screen open.
  EXPECT_EQ(QApplication::focusWidget(), g);
  QTest::keyClick(g, Qt::Key_Return);
  QCoreApplication::processEvents();
  ASSERT_TRUE(controle_);
  EXPECT_TRUE(controle_->isVisible());
  // The status query the messages send the user to is in view.
  ASSERT_TRUE(controle_->SpeedButton11->isVisible());
  EXPECT_EQ(controle_->SpeedButton11->text(), "Atualiza Status");
  EXPECT_TRUE(controle_->rect().contains(
      QRect(controle_->SpeedButton11->mapTo(controle_, QPoint(0, 0)), controle_->SpeedButton11->size())));

  controle_->dtInicial->setDate(QDate(2024, 3, 1));
  controle_->dtFinal->setDate(QDate(2024, 3, 31));
  controle_->sbPesquisaClick();
  ASSERT_EQ(controle_->Modelo->rowCount(), 1);
  // The pinned clock: 10/03/2024 12:00 in São Paulo.
  EXPECT_EQ(controle_->Modelo->index(0, 1).data().toString(), "10/03/2024 12:00:00");
  EXPECT_EQ(controle_->Modelo->index(0, 2).data().toString(), "CLIENTE TESTE LTDA");
}

// The product-sale screen at 1366x768: the quick registration's "+" is
// ready and in view beside the CNPJ; two items are both in the list, and
// the totals under it are whole.
TEST_F(VendaPelaJanelaPrincipal, TelaDeVendaMostraOsItensEOsTotais) {
  Entrar();
  menu_->setWindowState(Qt::WindowNoState);
  menu_->resize(kLarguraTrabalho, kAlturaTrabalho);
  if (!menu_->sv->isVisible()) menu_->AlternarMenuLateral();
  QCoreApplication::processEvents();
  TFVendaProduto& t = NovaVenda();
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet4);
  QCoreApplication::processEvents();
  EXPECT_TRUE(t.sbAdicionaCliente->isEnabled());
  EXPECT_TRUE(t.sbAdicionaCliente->isVisible());
  EXPECT_EQ(t.sbAdicionaCliente->visibleRegion().boundingRect(), t.sbAdicionaCliente->rect());

  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  SemearProduto(2, "SEGUNDO PRODUTO", 5);
  ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "SEGUNDO PRODUTO", "1", "5,00"));
  ASSERT_EQ(t.Itens.size(), 2u);
  t.PageControl2->setCurrentWidget(t.TabSheet2);
  QCoreApplication::processEvents();
  QTableWidget* g = t.DBGrid4;
  EXPECT_EQ(g->visibleRegion().boundingRect(), g->rect());
  for (int l = 0; l < 2; ++l) {
    EXPECT_GE(g->rowViewportPosition(l), 0) << l;
    EXPECT_LE(g->rowViewportPosition(l) + g->rowHeight(l), g->viewport()->height()) << l;
  }
  EXPECT_GE(g->viewport()->height(), 4 * g->verticalHeader()->defaultSectionSize());
  for (QLabel* r : t.TabSheet2->findChildren<QLabel*>()) {
    if (!r->text().startsWith("Total") && !r->text().startsWith("Qtde Total")) continue;
    SCOPED_TRACE(r->text().toStdString());
    ConfereTextoInteiro(r, r->text());
    EXPECT_EQ(r->visibleRegion().boundingRect(), r->rect());
  }
  EXPECT_EQ(t.Label49->text(), "2");
  EXPECT_EQ(t.Label49->visibleRegion().boundingRect(), t.Label49->rect());
}

// While the note waits on the authority the status window lets events
// through. Two clicks and two Enters on "Emitir" then start nothing: no
// second "CONFIRMA EMISSÃO" (it would be answered Yes), one note sent and
// authorised, its row authorised, the next number taken once.
TEST_F(VendaPelaJanelaPrincipal, DoisCliquesEDoisEnterNoEmitirDuranteOEnvio) {
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  QApplication::setActiveWindow(menu_.get());
  QPointer<TFVendaProduto> tela(&t);
  bool emitirDuranteEnvio = true, telaDuranteEnvio = true;
  DuranteOEnvio(stNFeRecepcao, [&] {
    ASSERT_TRUE(tela);
    emitirDuranteEnvio = tela->BitBtn2->isEnabled();
    telaDuranteEnvio = tela->Edit15->isEnabled();
    QTest::mouseClick(tela->BitBtn2, Qt::LeftButton);
    QTest::mouseClick(tela->BitBtn2, Qt::LeftButton);
    QTest::keyClick(tela->BitBtn2, Qt::Key_Return);
    QTest::keyClick(tela->BitBtn2, Qt::Key_Enter);
    // A press of "Emitir" that reaches its handler all the same.
    if (tela->Ambiente().emitir) tela->Ambiente().emitir(*tela);
  });
  roteiro_->pedidos.clear();
  for (int i = 0; i < 4; ++i) roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));
  t.BitBtn2->setFocus();
  QTest::keyClick(t.BitBtn2, Qt::Key_Return);
  QCoreApplication::processEvents();

  EXPECT_FALSE(emitirDuranteEnvio);
  EXPECT_FALSE(telaDuranteEnvio);
  EXPECT_EQ(Perguntas().join('|').toStdString(), "CONFIRMA EMISSÃO");
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), 1);
  EXPECT_EQ(Status(), std::vector<int>{100});
  EXPECT_EQ(ProximoNumero(), 2);
  EXPECT_EQ(impressoes_, 1);
  // The control screen shows it authorised.
  ListarNoControle();
  ASSERT_EQ(controle_->Modelo->rowCount(), 1);
  EXPECT_EQ(controle_->Modelo->index(0, 4).data().toString(), "100");
}

// The control screen's "Reenvia" waits on the authority the same way: a
// second "Reenvia", the status query and the sale screen's "Emitir" pressed
// meanwhile start nothing, and the note's row ends authorised.
TEST_F(VendaPelaJanelaPrincipal, ReenviaDuranteAConsultaNaoComecaOutraOperacao) {
  PerderConexaoDepoisDoRecebimento();
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{11});
  ASSERT_TRUE(venda_);  // the typed note stays on its screen
  QApplication::setActiveWindow(menu_.get());
  ListarNoControle();
  controle_->SelecionarLinha(0);

  bool reenviaDuranteConsulta = true;
  DuranteOEnvio(stNFeConsulta, [&] {
    reenviaDuranteConsulta = controle_->SpeedButton4->isEnabled();
    QTest::mouseClick(controle_->SpeedButton4, Qt::LeftButton);
    QTest::keyClick(controle_->SpeedButton4, Qt::Key_Return);
    controle_->SpeedButton4Click();
    controle_->SpeedButton11Click();
    if (venda_) QTest::mouseClick(venda_->BitBtn2, Qt::LeftButton);
  });
  roteiro_->pedidos.clear();
  for (int i = 0; i < 4; ++i) roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));
  const int emissoes = Pedidos(autoridade::TServico::Autorizacao);
  // The authorised note's DANFE is previewed: the preview is counted, not shown.
  int previas = 0;
  TVisualizadorRelatorio visualizador = InstalarVisualizadorRelatorio([&](TRelatorioParaVisualizar&) { ++previas; });
  QTest::mouseClick(controle_->SpeedButton4, Qt::LeftButton);
  InstalarVisualizadorRelatorio(std::move(visualizador));

  EXPECT_FALSE(reenviaDuranteConsulta);
  EXPECT_EQ(Perguntas().join('|').toStdString(), "Confirma opção");
  EXPECT_EQ(Pedidos(autoridade::TServico::ConsultaProtocolo), 1);
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), emissoes);
  EXPECT_EQ(Status(), std::vector<int>{100});
  EXPECT_EQ(ProximoNumero(), 2);
  EXPECT_EQ(previas + impressoes_, 1);
  EXPECT_TRUE(controle_->SpeedButton4->isEnabled());
}

// A close asked while the control screen waits on a slow authority, every
// way there is: its close image, its frame in the main window, the
// cancellation panel's close image and Esc, the main window's exit and its
// own close; at once (the status window lets the clicks through) and when
// the answer comes back (clicks waiting in the queue), the pending
// deletions then run as the next modal window's loop would run them. Nothing
// closes and nothing asks: "Reenvia" authorises the note and the
// cancellation cancels it, each answer taken once, and the screen closes
// when nothing is pending.
TEST_F(VendaPelaJanelaPrincipal, NadaFechaDuranteUmaOperacaoComASefaz) {
  PerderConexaoDepoisDoRecebimento();
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{11});
  // The control screen closed itself when the sale screen opened: gone, as
  // the program's message loop would have it, before it is opened again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(controle_);
  controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
  ASSERT_TRUE(controle_);
  QApplication::setActiveWindow(menu_.get());
  ListarNoControle();
  // The authorised note's DANFE preview, counted; its window's loop runs
  // the pending deletions.
  int previas = 0;
  struct TRestaurar {
    TVisualizadorRelatorio anterior;
    ~TRestaurar() { InstalarVisualizadorRelatorio(std::move(anterior)); }
  } restaurar{InstalarVisualizadorRelatorio([&](TRelatorioParaVisualizar&) {
    ++previas;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  })};

  QPointer<TPainelCancelamento> painel;
  auto fecharTudo = [this, &painel] {
    if (controle_) {
      QTest::mouseClick(controle_->Image2, Qt::LeftButton);
      if (auto* sub = qobject_cast<QMdiSubWindow*>(controle_->parentWidget())) sub->close();
    }
    if (painel) {
      QTest::mouseClick(painel->Image3, Qt::LeftButton);
      for (QShortcut* esc : painel->findChildren<QShortcut*>()) Q_EMIT esc->activated();
    }
    menu_->Sair();
    menu_->close();
  };
  const struct {
    const char* nome;
    autoridade::TServico servico;
    TStatusVIZuNFe enviando;
    std::function<void()> iniciar;  // its questions answered
    std::function<QToolButton*()> imagem;  // the close image off during it
    int perguntas;
    int situacao;
  } operacoes[] = {
      {"Reenvia", autoridade::TServico::ConsultaProtocolo, stNFeConsulta,
       [&] {
         roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};
         QTest::mouseClick(controle_->SpeedButton4, Qt::LeftButton);
       },
       [&] { return controle_->Image2; }, 1, 100},
      {"Cancelamento", autoridade::TServico::RecepcaoEvento, stNFeEvento,
       [&] {
         controle_->SpeedButton2->click();
         painel = PainelDoControle<TPainelCancelamento>();
         ASSERT_TRUE(painel && painel->isVisible());
         painel->Edit2->setText("CLIENTE DESISTIU DA COMPRA");
         roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
         QTest::mouseClick(painel->SpeedButton6, Qt::LeftButton);
       },
       [&] { return painel->Image3; }, 2, 135},
  };
  for (const auto& op : operacoes) {
    SCOPED_TRACE(op.nome);
    autoridade::TRoteiro lento;
    lento.Falha = autoridade::TFalha::Atraso;
    lento.AtrasoMs = 300;
    sefaz_->Roteirizar(op.servico, lento);
    const int antes = Pedidos(op.servico);
    bool imagemLigada = true;
    DuranteOEnvio(op.enviando, [&] {
      imagemLigada = op.imagem()->isEnabled();
      fecharTudo();
      QMetaObject::invokeMethod(
          menu_.get(),
          [fecharTudo] {
            fecharTudo();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          },
          Qt::QueuedConnection);
    });
    roteiro_->pedidos.clear();
    controle_->SelecionarLinha(0);
    ASSERT_NO_FATAL_FAILURE(op.iniciar());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(imagemLigada);
    ASSERT_TRUE(controle_);
    EXPECT_TRUE(controle_->isVisible());
    EXPECT_TRUE(controle_->Image2->isEnabled());
    EXPECT_TRUE(menu_->isVisible());
    EXPECT_EQ(roteiro_->saidasPedidas, 0);
    EXPECT_EQ(Perguntas().size(), op.perguntas) << Perguntas().join('|').toStdString();
    EXPECT_EQ(Pedidos(op.servico), antes + 1);
    EXPECT_EQ(Status(), std::vector<int>{op.situacao});
  }
  EXPECT_EQ(previas + impressoes_, 1);
  EXPECT_TRUE(controle_->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(controle_);
}

// A CPF typed with Enter over the customer already on the note puts that
// customer on the note whole: the authorised note carries its name,
// address, municipality and indicator, nothing of the company before. An
// unknown CPF is told and changes nothing.
TEST_F(VendaPelaJanelaPrincipal, CpfDigitadoSobreClienteVaiInteiroParaANota) {
  SemearMaria();
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  ASSERT_EQ(t.Edit14->text(), "CLIENTE TESTE LTDA");
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet4);
  auto digitar = [&t](const QString& cpf) {
    t.Edit15->setFocus();
    t.Edit15->selectAll();
    QTest::keyClicks(t.Edit15, cpf);
    QTest::keyClick(t.Edit15, Qt::Key_Return);
  };
  digitar("52998224725");
  EXPECT_EQ(t.Edit14->text(), "MARIA DA SILVA");
  EXPECT_EQ(t.Edit17->text(), "RUA DAS PALMEIRAS");
  EXPECT_EQ(t.Edit24->text(), "CAMPINAS");
  EXPECT_EQ(t.Edit36->text(), "3509502");
  EXPECT_EQ(t.Edit16->text(), "");
  EXPECT_EQ(t.Edit52->text(), "9");

  roteiro_->pedidos.clear();
  roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Ok));
  digitar("11144477735");
  EXPECT_EQ(Perguntas().join('|').toStdString(), "CLIENTE NÃO LOCALIZADO");
  EXPECT_EQ(t.Edit15->text(), "52998224725");
  EXPECT_EQ(t.Edit14->text(), "MARIA DA SILVA");

  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{100});
  TConsulta v(banco_.dados(), "select chaveNfe, cpfCNPJ from VendaNfe");
  v.Abrir();
  EXPECT_EQ(v.Texto("cpfCNPJ"), "52998224725");
  const std::string xml =
      teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
  const std::string dest = xml.substr(xml.find("<dest>"), xml.find("</dest>") - xml.find("<dest>"));
  EXPECT_NE(dest.find("<CPF>52998224725</CPF>"), std::string::npos) << dest;
  EXPECT_EQ(dest.find("<CNPJ>"), std::string::npos) << dest;
  EXPECT_NE(dest.find("<xLgr>RUA DAS PALMEIRAS</xLgr>"), std::string::npos) << dest;
  EXPECT_NE(dest.find("<cMun>3509502</cMun>"), std::string::npos) << dest;
  EXPECT_NE(dest.find("<xMun>CAMPINAS</xMun>"), std::string::npos) << dest;
  EXPECT_NE(dest.find("<indIEDest>9</indIEDest>"), std::string::npos) << dest;
  EXPECT_EQ(dest.find("<IE>"), std::string::npos) << dest;
  EXPECT_EQ(dest.find("PAULISTA"), std::string::npos) << dest;
}

// A CPF typed over the company on the note and left without Enter (by Tab,
// or by a click on "Emitir"): a registered one places that customer whole,
// an unknown one is refused and the company's document comes back. Either
// way the authorised note's recipient is one registry row.
TEST_F(VendaPelaJanelaPrincipal, CpfDeixadoSemEnterNaoMisturaClientes) {
  SemearMaria();
  menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
  const struct {
    const char* cpf;
    bool tab;  // else a click on "Emitir"
    const char* destinatario;
    const char* documento;
  } casos[] = {
      {"52998224725", true, "MARIA DA SILVA", "<CPF>52998224725</CPF>"},
      {"52998224725", false, "MARIA DA SILVA", "<CPF>52998224725</CPF>"},
      {"11144477735", true, "CLIENTE TESTE LTDA", "<CNPJ>11444777000161</CNPJ>"},
      {"11144477735", false, "CLIENTE TESTE LTDA", "<CNPJ>11444777000161</CNPJ>"},
  };
  Entrar();
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.cpf) + (c.tab ? " Tab" : " Emitir"));
    TFVendaProduto& t = VendaNoDestinatario();
    ASSERT_FALSE(HasFailure());
    t.Edit15->setFocus();
    t.Edit15->selectAll();
    QTest::keyClicks(t.Edit15, c.cpf);
    const bool recusado = std::string(c.cpf) == "11144477735";
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "CONFIRMA EMISSÃO"
    if (recusado) roteiro_->respostas.push_front(RespostaJanela(TResultadoModal::Ok));
    if (c.tab) {
      QTest::keyClick(t.Edit15, Qt::Key_Tab);
      EXPECT_EQ(t.Edit14->text(), c.destinatario);
      EXPECT_NE(t.Edit15->text(), c.destinatario == QLatin1String("MARIA DA SILVA") ? "11444777000161" : c.cpf);
      roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};
      t.BitBtn2->click();
    } else {
      t.PageControl2->setCurrentWidget(t.TabSheet4);
      QTest::mouseClick(t.BitBtn2, Qt::LeftButton);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(Perguntas().filter("CLIENTE NÃO LOCALIZADO").size(), recusado ? 1 : 0) << Perguntas().join('|').toStdString();
    TConsulta v(banco_.dados(), "select chaveNfe, Cliente, Status from VendaNfe where Status=100");
    v.Abrir();
    ASSERT_EQ(v.Quantidade(), 1) << Perguntas().join('|').toStdString();
    EXPECT_EQ(v.Texto("Cliente"), c.destinatario);
    const std::string xml =
        teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
    const std::string dest = xml.substr(xml.find("<dest>"), xml.find("</dest>") - xml.find("<dest>"));
    EXPECT_NE(dest.find(c.documento), std::string::npos) << dest;
    // Nothing of the other row.
    if (std::string(c.documento).find("CPF") != std::string::npos) {
      EXPECT_EQ(dest.find("PAULISTA"), std::string::npos) << dest;
      EXPECT_EQ(dest.find("<IE>"), std::string::npos) << dest;
    } else {
      EXPECT_EQ(dest.find("PALMEIRAS"), std::string::npos) << dest;
      EXPECT_EQ(dest.find("52998224725"), std::string::npos) << dest;
      EXPECT_NE(dest.find("<IE>111222333444</IE>"), std::string::npos) << dest;
    }
  }
}

// A name typed in "NOME / RAZÃO SOCIAL" over the company on the note never
// goes to the note beside the company's document: Enter searches it and the
// person chosen from the list goes on the note whole; "Emitir" without a
// search puts the company's name back, says so and sends nothing; an
// unknown name is told and changes nothing. Emptying the document empties
// the recipient, so a search by name places another customer whole, and
// "Emitir" with it empty names the recipient missing and sends nothing.
// Each note sent carries one row's name and document, in its VendaNfe row
// and its dest.
TEST_F(VendaPelaJanelaPrincipal, NomeDigitadoSobreClienteNuncaVaiComODocumentoDeOutro) {
  SemearMaria();
  menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
  const QVariant ok = RespostaJanela(TResultadoModal::Ok);
  auto digitar = [](QLineEdit* campo, const QString& texto) {
    campo->setFocus();
    campo->selectAll();
    if (texto.isEmpty()) QTest::keyClick(campo, Qt::Key_Backspace);
    else QTest::keyClicks(campo, texto);
  };
  // The person picked from the list the search opened.
  auto escolherNaLista = [](TFVendaProduto& t) {
    ASSERT_TRUE(t.Panel19->isVisible());
    ASSERT_EQ(t.DBGrid3->rowCount(), 1);
    QTest::keyClick(t.DBGrid3, Qt::Key_Return);
    EXPECT_FALSE(t.Panel19->isVisible());
  };
  const struct {
    const char* nome;
    std::function<void(TFVendaProduto&)> mudar;  // on the "Destinatário" page, the company placed
    const char* mensagem;  // the start of the one message of "Emitir", which then sends nothing; or ""
    const char* cliente;   // the row's Cliente of the note sent (after the refusal: "Emitir" again)
  } casos[] = {
      {"nome e Enter",
       [&](TFVendaProduto& t) {
         digitar(t.Edit14, "MARIA");
         QTest::keyClick(t.Edit14, Qt::Key_Return);
         escolherNaLista(t);
       },
       "", "MARIA DA SILVA"},
      {"nome e Emitir sem pesquisar",
       [&](TFVendaProduto& t) { digitar(t.Edit14, "MARIA DA SILVA"); },
       "O nome MARIA DA SILVA não é o do cliente do CNPJ/CPF 11444777000161: voltou ao do cadastro.",
       "CLIENTE TESTE LTDA"},
      {"nome desconhecido e Enter",
       [&](TFVendaProduto& t) {
         roteiro_->respostas.push_back(ok);
         digitar(t.Edit14, "JOAO NINGUEM");
         QTest::keyClick(t.Edit14, Qt::Key_Return);
         EXPECT_EQ(t.Edit14->text(), "CLIENTE TESTE LTDA");
       },
       "", "CLIENTE TESTE LTDA"},
      {"documento esvaziado, nome e Enter",
       [&](TFVendaProduto& t) {
         digitar(t.Edit15, "");
         QTest::keyClick(t.Edit15, Qt::Key_Tab);
         // Nothing of the company stays, nothing comes back.
         for (QLineEdit* e : {t.Edit14, t.Edit15, t.Edit16, t.Edit17, t.Edit21, t.Edit36, t.MaskEdit3})
           EXPECT_EQ(e->text(), "") << e->objectName().toStdString();
         digitar(t.Edit14, "MARIA");
         QTest::keyClick(t.Edit14, Qt::Key_Return);
         escolherNaLista(t);
       },
       "", "MARIA DA SILVA"},
      {"documento esvaziado e Emitir", [&](TFVendaProduto& t) { digitar(t.Edit15, ""); },
       "Necessário Informar destinatário.", ""},
  };
  Entrar();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TFVendaProduto& t = VendaNoDestinatario();
    ASSERT_FALSE(HasFailure());
    roteiro_->pedidos.clear();
    roteiro_->respostas.clear();
    ASSERT_NO_FATAL_FAILURE(c.mudar(t));
    roteiro_->pedidos.clear();
    const int envios = Pedidos(autoridade::TServico::Autorizacao);
    const bool recusado = *c.mensagem != 0;
    roteiro_->respostas = {recusado ? ok : RespostaJanela(TResultadoModal::Sim)};
    QTest::mouseClick(t.BitBtn2, Qt::LeftButton);
    QCoreApplication::processEvents();
    if (recusado) {
      ASSERT_EQ(Perguntas().size(), 1) << Perguntas().join('|').toStdString();
      EXPECT_TRUE(Perguntas()[0].startsWith(QString::fromUtf8(c.mensagem))) << Perguntas()[0].toStdString();
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
      EXPECT_TRUE(Status().empty());
      EXPECT_EQ(t.PageControl2->currentWidget(), t.TabSheet4);
      if (!*c.cliente) {
        // Nothing put back behind the message.
        EXPECT_EQ(t.Edit15->text(), "");
        EXPECT_EQ(t.Edit17->text(), "");
        continue;
      }
      // The company's name is back beside its document: "Emitir" again
      // sends the note to the company.
      EXPECT_EQ(t.Edit14->text(), "CLIENTE TESTE LTDA");
      EXPECT_EQ(t.Edit15->text(), "11444777000161");
      roteiro_->pedidos.clear();
      Emitir(t);
    }
    ASSERT_EQ(Status(), std::vector<int>{100}) << Perguntas().join('|').toStdString();
    const std::string cliente = c.cliente;
    const std::string documento =
        cliente == "MARIA DA SILVA" ? "<CPF>52998224725</CPF>" : "<CNPJ>11444777000161</CNPJ>";
    TConsulta v(banco_.dados(), "select chaveNfe, Cliente, cpfCNPJ from VendaNfe");
    v.Abrir();
    EXPECT_EQ(v.Texto("Cliente").toStdString(), cliente);
    EXPECT_EQ(v.Texto("cpfCNPJ"), cliente == "MARIA DA SILVA" ? "52998224725" : "11444777000161");
    const std::string xml =
        teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
    const std::string dest = xml.substr(xml.find("<dest>"), xml.find("</dest>") - xml.find("<dest>"));
    EXPECT_NE(dest.find(documento), std::string::npos) << dest;
    if (cliente == "MARIA DA SILVA") {
      EXPECT_NE(dest.find("<xLgr>RUA DAS PALMEIRAS</xLgr>"), std::string::npos) << dest;
      EXPECT_EQ(dest.find("PAULISTA"), std::string::npos) << dest;
      EXPECT_EQ(dest.find("<IE>"), std::string::npos) << dest;
    } else {
      EXPECT_NE(dest.find("<xLgr>AVENIDA PAULISTA</xLgr>"), std::string::npos) << dest;
      EXPECT_EQ(dest.find("PALMEIRAS"), std::string::npos) << dest;
      EXPECT_NE(dest.find("<IE>111222333444</IE>"), std::string::npos) << dest;
    }
  }
}

// At 22:00 in São Paulo the computer's clock may already show the next day
// (the test runs again under TZ=UTC): the control screen's period opens on
// the issuer's date, as its rows are dated, and lists the note just issued.
TEST_F(VendaPelaJanelaPrincipal, ControleAbreNoDiaDoEmitente) {
  const TDateTime sp = EncodeDateTime(2024, 3, 10, 22, 0, 0, 0);
  const TDateTime relogio = IncMinute(sp, 180 - MinutosAteUTC(FusoHorarioSistema()));
  DefinirRelogio([relogio] { return relogio; });
  Exec("insert into VendaNfe (numNota, dtEmissao, Cliente, Status, descStatus, ambiente, modelo, serie, "
       "CnpjEmitente) values (1, :P0, 'CLIENTE TESTE LTDA', 100, 'Autorizado o uso da NF-e', '2', '55', '001', :P1)",
       {QDateTime(QDate(2024, 3, 10), QTime(21, 55)), banco_.dados().QEmitente.Texto("Cnpj")});
  Entrar();
  EXPECT_EQ(controle_->dtInicial->date(), QDate(2024, 3, 10));
  EXPECT_EQ(controle_->dtFinal->date(), QDate(2024, 3, 10));
  controle_->sbPesquisaClick();
  ASSERT_EQ(controle_->Modelo->rowCount(), 1);
  EXPECT_EQ(controle_->Modelo->index(0, 2).data().toString(), "CLIENTE TESTE LTDA");
}

// The supplier's note imported on the sale screen registers its issuer, in
// São Paulo's capital, whose postcode begins with 0: the customer keeps its
// eight digits, and the sale to it goes out with them and is authorised.
TEST_F(VendaPelaJanelaPrincipal, EmitenteImportadoComCepIniciadoEmZeroRecebeANota) {
  QFile fornecedor(QString(VIZU_TEST_SOURCE_DIR) + "/tests/invoice/dados/fornecedor.xml");
  ASSERT_TRUE(fornecedor.open(QIODevice::ReadOnly));
  QByteArray xml = fornecedor.readAll();
  ASSERT_TRUE(xml.contains("<CEP>01001000</CEP>"));
  // Issued by a company other than the program's issuer.
  xml.replace("<emit><CNPJ>11222333000181</CNPJ>", "<emit><CNPJ>33444555000181</CNPJ>");
  const std::string arquivo = banco_.raiz() + "fornecedor.xml";
  teste::GravarArquivo(arquivo, xml.toStdString());

  TFVendaProduto& t = AbrirVenda();
  roteiro_->respostas.push_back(QString::fromStdString(arquivo));
  t.BitBtn6Click();
  TConsulta cliente(banco_.dados(), "select Cep from Clientes where cnpj='33444555000181'");
  cliente.Abrir();
  ASSERT_EQ(cliente.Quantidade(), 1);
  EXPECT_EQ(cliente.Texto("Cep"), "01001000");
  ASSERT_EQ(t.Edit15->text(), "33444555000181");

  ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
  ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "PRODUTO TESTE", "4", "10,00"));
  t.Edit33->setText("1");
  roteiro_->pedidos.clear();
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{100}) << Perguntas().join('|').toStdString() << avisos_.join('|').toStdString();
  TConsulta v(banco_.dados(), "select chaveNfe from VendaNfe");
  v.Abrir();
  const std::string nota =
      teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
  const std::string dest = nota.substr(nota.find("<dest>"), nota.find("</dest>") - nota.find("<dest>"));
  EXPECT_NE(dest.find("<CNPJ>33444555000181</CNPJ>"), std::string::npos) << dest;
  EXPECT_NE(dest.find("<CEP>01001000</CEP>"), std::string::npos) << dest;
}

// The number skipped with the "+" beside it is named by the question
// (default "Não"), taken by no note, and listed on the control screen as a
// number to void; the note goes out with the next one.
TEST_F(VendaPelaJanelaPrincipal, NumeroPuladoListadoParaInutilizarNoControle) {
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  QApplication::setActiveWindow(menu_.get());
  EXPECT_EQ(t.Edit7->text(), "000000001");
  EXPECT_FALSE(t.SpeedButton5->toolTip().isEmpty());
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
  QTest::mouseClick(t.SpeedButton5, Qt::LeftButton);
  ASSERT_EQ(roteiro_->pedidos.size(), 2u);
  EXPECT_TRUE(roteiro_->pedidos[0].mensagem.texto.contains("O número 000000001 será pulado"))
      << roteiro_->pedidos[0].mensagem.texto.toStdString();
  EXPECT_EQ(roteiro_->pedidos[0].mensagem.padrao, mbNao);
  EXPECT_EQ(t.Edit7->text(), "000000002");

  ListarNoControle();
  ASSERT_EQ(controle_->Modelo->rowCount(), 1);
  EXPECT_EQ(controle_->Modelo->index(0, 0).data().toString(), "1");
  EXPECT_EQ(controle_->Modelo->index(0, 5).data().toString(), QString::fromUtf8(kNumeroPulado));

  Emitir(t);
  TConsulta v(banco_.dados(), "select numNota, Status from VendaNfe order by numNota");
  v.Abrir();
  ASSERT_EQ(v.Quantidade(), 2);
  EXPECT_EQ(v.Inteiro("numNota"), 1);
  EXPECT_EQ(v.Inteiro("Status"), 0);
  v.Proximo();
  EXPECT_EQ(v.Inteiro("numNota"), 2);
  EXPECT_EQ(v.Inteiro("Status"), 100);
  ListarNoControle();
  EXPECT_EQ(controle_->Modelo->rowCount(), 2);
}

// On a computer whose clock is set to UTC (the test runs again under
// TZ=UTC), the note's date-times are the issuer's state's (São Paulo,
// -03:00), as the authority's are, and the DANFE prints that time.
TEST_F(VendaPelaJanelaPrincipal, HorariosNoFusoDoEstadoQualquerQueSejaODoComputador) {
  // 11:48 in São Paulo (before the local authority's clock, 12:00 there),
  // which the computer's clock shows in its own zone (14:48 in UTC).
  const std::string computador = FusoHorarioSistema();
  const TDateTime sp = EncodeDateTime(2024, 3, 10, 11, 48, 0, 0);
  const TDateTime relogio = IncMinute(sp, 180 - MinutosAteUTC(computador));
  DefinirRelogio([relogio] { return relogio; });
  const std::string esperado = "2024-03-10T11:48:00";
  const std::string hora = "11:48";
  const std::string horaDoComputador = DataHoraQt(relogio).toString("HH:mm").toStdString();
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{100}) << avisos_.join('\n').toStdString() << Perguntas().join('|').toStdString();
  TConsulta v(banco_.dados(), "select chaveNfe from VendaNfe");
  v.Abrir();
  const std::string xml =
      teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
  EXPECT_NE(xml.find("<dhEmi>" + esperado + "-03:00</dhEmi>"), std::string::npos) << "computador " << computador;
  EXPECT_NE(xml.find("<dhSaiEnt>" + esperado + "-03:00</dhSaiEnt>"), std::string::npos);
  const std::regex recebimento("<dhRecbto>[^<]*-03:00</dhRecbto>");
  EXPECT_TRUE(std::regex_search(xml, recebimento));
  ASSERT_EQ(impressoes_, 1);
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext '" + pasta_ + "danfe1.pdf' -", &texto), 0) << texto;
  EXPECT_NE(texto.find(hora), std::string::npos) << hora << "\n" << texto;
  if (horaDoComputador != hora) {
    EXPECT_EQ(texto.find(horaDoComputador), std::string::npos) << texto;
  }
}

// A sale authorised at 22:30 of 31 December in São Paulo, on a computer
// whose clock may be kept in UTC (the test runs again under TZ=UTC, where
// the computer already reads 1 January): the authorised document is filed
// under the note's own month (202612), where the screen reads it to print
// the DANFE, and nothing is told under the refusal notice's heading.
TEST_F(VendaPelaJanelaPrincipal, VendaNaViradaDoAnoGuardadaEImpressaNoMesDaNota) {
  RelogioEm(EncodeDateTime(2026, 12, 31, 22, 30, 0, 0));
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  roteiro_->pedidos.clear();
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{100}) << avisos_.join('\n').toStdString() << Perguntas().join('|').toStdString();
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
  EXPECT_EQ(Perguntas(), QStringList{QString::fromUtf8("CONFIRMA EMISSÃO")});

  const QString chave = Linha("chaveNfe");
  EXPECT_EQ(chave.mid(2, 4), "2612");
  TConsulta linha(banco_.dados(), "select dtEmissao from VendaNfe");
  linha.Abrir();
  EXPECT_EQ(linha.DataHora("dtEmissao").date(), QDate(2026, 12, 31));
  const QString pasta = RetornaPastaXml(banco_.dados(), "2", QDate(2026, 12, 31));
  ASSERT_TRUE(pasta.endsWith("/NFe/202612/")) << pasta.toStdString();
  const std::string xml = teste::LerArquivo((pasta + chave + "-nfe.xml").toStdString());
  EXPECT_NE(xml.find("<dhEmi>2026-12-31T22:30:00-03:00</dhEmi>"), std::string::npos) << xml;
  const std::smatch protocolo = [&xml] {
    std::smatch m;
    std::regex_search(xml, m, std::regex("<nProt>([0-9]{15})</nProt>"));
    return m;
  }();
  ASSERT_FALSE(protocolo.empty()) << "sem o protocolo da autorização: " << xml;
  // Nothing filed under the month the computer's calendar may show.
  EXPECT_FALSE(QFileInfo::exists(pasta + "../202701")) << "pasta do mês do computador criada";

  ASSERT_EQ(impressoes_, 1);
  std::string texto;
  ASSERT_EQ(teste::Executar("pdftotext '" + pasta_ + "danfe1.pdf' -", &texto), 0) << texto;
  EXPECT_NE(texto.find("31/12/2026"), std::string::npos) << texto;
  EXPECT_NE(texto.find(protocolo[1].str()), std::string::npos) << protocolo[1].str() << "\n" << texto;
}

// "Data Saída = Data Emissão" unchecked: the exit time offered is the one
// the screen opened at. Left so while the clock moved on, it lies before
// the emission: nothing is sent, told naming the field, which gets the
// focus. A time the emission passed while the confirmation was open is
// refused after it, nothing sent either; one after the emission goes.
TEST_F(VendaPelaJanelaPrincipal, SaidaAnteriorAEmissaoNaoEhEnviada) {
  // São Paulo's time, which the computer's clock shows in its own zone.
  auto agora = std::make_shared<TDateTime>(EncodeDateTime(2024, 3, 10, 11, 58, 0, 0));
  const int ajuste = 180 - MinutosAteUTC(FusoHorarioSistema());
  DefinirRelogio([agora, ajuste] { return IncMinute(*agora, ajuste); });
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet1);
  t.PageControl1->setCurrentWidget(t.TabSheet8);
  t.CheckBox1->click();
  ASSERT_FALSE(t.CheckBox1->isChecked());
  EXPECT_EQ(t.Edit73->text(), "11:58");
  *agora = EncodeDateTime(2024, 3, 10, 12, 0, 0, 0);
  auto digitarHora = [&t](const char* hora) {
    t.Edit73->setFocus();
    t.Edit73->selectAll();
    QTest::keyClicks(t.Edit73, hora);
    t.edNaturezaOpera->setFocus();
  };
  auto nadaEnviado = [&](const QStringList& perguntas) {
    EXPECT_EQ(Perguntas().size(), perguntas.size()) << Perguntas().join('|').toStdString();
    for (int i = 0; i < std::min(Perguntas().size(), perguntas.size()); ++i)
      EXPECT_TRUE(Perguntas()[i].startsWith(perguntas[i])) << Perguntas()[i].toStdString();
    // A number taken for the sale is no note.
    for (int s : Status()) EXPECT_EQ(s, 0);
    EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), 0);
    EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
    // The field the focus goes to once the main window is active again (the
    // wait window, shown meanwhile, may still hold it offscreen).
    EXPECT_EQ(t.window()->focusWidget(), t.Edit73);
    EXPECT_TRUE(t.BitBtn2->isEnabled());
  };

  // Left as offered.
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
  t.PageControl2->setCurrentWidget(t.TabSheet2);
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  nadaEnviado({QString::fromUtf8("Data/Hora saída anterior à data e hora de emissão da nota (10/03/2024 11:58; "
                                 "emissão 10/03/2024 12:00:00)")});
  EXPECT_EQ(t.PageControl2->currentWidget(), t.TabSheet1);

  // 12:01, while the confirmation stays open two minutes.
  digitarHora("12:01");
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
  roteiro_->aoPerguntar = [agora](const TPedidoMensagem& p) {
    if (p.texto == QString::fromUtf8("CONFIRMA EMISSÃO")) *agora = IncMinute(*agora, 2);
  };
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  roteiro_->aoPerguntar = nullptr;
  nadaEnviado({QString::fromUtf8("CONFIRMA EMISSÃO"),
               QString::fromUtf8("Data/Hora saída anterior à data e hora de emissão da nota (10/03/2024 12:01; "
                                 "emissão 10/03/2024 12:02:00)")});

  // After the emission: on the note as typed.
  digitarHora("12:03");
  const std::string xml = EmitirAutorizada(t);
  ASSERT_FALSE(xml.empty());
  EXPECT_NE(xml.find("<dhEmi>2024-03-10T12:02:00-03:00</dhEmi>"), std::string::npos) << xml.substr(0, 900);
  EXPECT_NE(xml.find("<dhSaiEnt>2024-03-10T12:03:00-03:00</dhSaiEnt>"), std::string::npos) << xml.substr(0, 900);
}

// What "Dados da NF-e" holds reaches the note as the screen shows it. With
// "Data Saída = Data Emissão" unchecked, the exit date is picked on its
// calendar and the time the screen writes with it is left as written: the
// note carries that date and time, in the issuer's state's time (the test
// runs again under TZ=UTC), and the DANFE prints them. A coupon referenced
// with a model the layout does not allow is refused naming the field, at
// the reference and at "Emitir" (nothing sent); one of model "2D" is on the
// note and the DANFE as typed.
TEST_F(VendaPelaJanelaPrincipal, SaidaEscolhidaECupomReferenciadoVaoComoNaTela) {
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet1);
  t.PageControl1->setCurrentWidget(t.TabSheet8);
  // While the exit is the emission it is shown and not typed over.
  ASSERT_TRUE(t.CheckBox1->isChecked());
  EXPECT_FALSE(t.DTDataSaida->isEnabled());
  EXPECT_FALSE(t.Edit73->isEnabled());
  t.CheckBox1->click();
  ASSERT_FALSE(t.CheckBox1->isChecked());
  EXPECT_TRUE(t.DTDataSaida->isEnabled());
  EXPECT_TRUE(t.Edit73->isEnabled());
  // The next day, on the date's calendar as the keyboard moves it.
  t.DTDataSaida->setFocus();
  t.DTDataSaida->setCurrentSection(QDateTimeEdit::DaySection);
  QTest::keyClick(t.DTDataSaida, Qt::Key_Up);
  ASSERT_EQ(t.DTDataSaida->date(), QDate(2024, 3, 11));
  const QString hora = t.Edit73->text();
  // The time shown is the issuer's state's (12:00 there; 09:00 when the
  // computer's 12:00 is UTC's).
  EXPECT_EQ(hora, DataHoraQt(DataHoraAtualNaUF(menu_->VIZuNFe())).toString("HH:mm"));
  roteiro_->pedidos.clear();
  t.Edit73->setFocus();
  t.edNaturezaOpera->setFocus();  // the time left as the screen wrote it
  EXPECT_TRUE(Perguntas().isEmpty()) << Perguntas().join('|').toStdString();
  EXPECT_EQ(t.Edit74->text(), "11/03/2024 " + hora + ":00");

  t.PageControl1->setCurrentWidget(t.TabSheet11);
  t.cbRefCupom->setChecked(true);
  t.Edit86->setFocus();
  QTest::keyClicks(t.Edit86, "2x");
  QTest::keyClicks(t.EdNumeroCupom, "123");
  QTest::keyClicks(t.EdNCOO, "654321");
  const QString recusa =
      QString::fromUtf8("Campo \"Modelo\": '2X' não é modelo de cupom fiscal (informe 2B, 2C ou 2D)");
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
  t.SpeedButton8Click();
  EXPECT_EQ(Perguntas(), QStringList{recusa});
  EXPECT_TRUE(t.Memo3->toPlainText().isEmpty());
  // Emitted as it stands: refused before the question, nothing sent.
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(Perguntas(), QStringList{recusa});
  EXPECT_TRUE(Status().empty());
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), 0);
  EXPECT_EQ(t.PageControl1->currentWidget(), t.TabSheet11);

  t.Edit86->setFocus();
  t.Edit86->selectAll();
  QTest::keyClicks(t.Edit86, "2d");
  EXPECT_EQ(t.Edit86->text(), "2D");
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};  // "Documento referenciado com sucesso"
  t.SpeedButton8Click();
  roteiro_->pedidos.clear();
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{100}) << avisos_.join('\n').toStdString() << Perguntas().join('|').toStdString();
  const std::string xml =
      teste::LerArquivo((menu_->GetEnderecoXML() + Linha("chaveNfe") + "-nfe.xml").toStdString());
  EXPECT_NE(xml.find("<dhSaiEnt>2024-03-11T" + hora.toStdString() + ":00-03:00</dhSaiEnt>"), std::string::npos)
      << xml.substr(0, xml.find("</ide>"));
  EXPECT_NE(xml.find("<refECF><mod>2D</mod><nECF>123</nECF><nCOO>654321</nCOO></refECF>"), std::string::npos)
      << xml.substr(0, xml.find("</ide>"));
  ASSERT_EQ(impressoes_, 1);
  std::string danfe;
  ASSERT_EQ(teste::Executar("pdftotext '" + pasta_ + "danfe1.pdf' -", &danfe), 0) << danfe;
  for (const std::string& impresso : {std::string("11/03/2024"), hora.toStdString(), std::string("modelo: 2D")})
    EXPECT_NE(danfe.find(impresso), std::string::npos) << impresso << "\n" << danfe;
}

// The payment picked with the keys in "Forma de Pagamento", its dialog shown
// for real and answered through its own fields, then the list left by Tab:
// the card with the first brand (integrated) and with the last, and
// "99-Outros" with its description, each reach the authorised note.
TEST_F(VendaPelaJanelaPrincipal, PagamentoEscolhidoPeloDialogoChegaANota) {
  const struct {
    const char* pagamento;
    const char* bandeira;  // null: the description dialog
    const char* esperado;  // in detPag
  } casos[] = {
      {"03-Cartão de Crédito", "01-Visa",
       "<tPag>03</tPag><vPag>40.00</vPag><card><tpIntegra>1</tpIntegra><CNPJ>01027058000191</CNPJ>"
       "<tBand>01</tBand><cAut>AUT123</cAut></card>"},
      {"04-Cartão de Débito", "99-Outros",
       "<tPag>04</tPag><vPag>40.00</vPag><card><tpIntegra>1</tpIntegra><CNPJ>01027058000191</CNPJ>"
       "<tBand>99</tBand><cAut>AUT123</cAut></card>"},
      {"99-Outros", nullptr, "<tPag>99</tPag><xPag>TROCA DE MERCADORIA</xPag><vPag>40.00</vPag>"},
  };
  // The dialogs run for real.
  aoModal_ = [](QDialog& d) {
    if (dynamic_cast<TfrmDadosCartao*>(&d) || dynamic_cast<TfrmDescFormaPagto_99*>(&d)) d.exec();
  };
  menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
  Entrar();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pagamento);
    // The control screen closed when the sale before opened (its deletion
    // runs in the dialog's event loop): opened again for the next sale.
    if (!controle_) controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
    ASSERT_TRUE(controle_);
    TFVendaProduto& t = VendaNoDestinatario();
    ASSERT_FALSE(HasFailure());
    t.PageControl2->setCurrentWidget(t.TabSheet1);
    t.PageControl1->setCurrentWidget(t.TabSheet8);
    teste::RespostaAJanela cartao(teste::RespostaAJanela::De<TfrmDadosCartao>([&](TfrmDadosCartao& d) {
      teste::EscolherPeloTeclado(*d.cbIntegracaoCartao,
                                 QString::fromUtf8("1-Pagamento Integrado com sistema de automação"));
      d.edtCnpjInstituicao->setFocus();
      QTest::keyClicks(d.edtCnpjInstituicao, "01027058000191");
      teste::EscolherPeloTeclado(*d.cbCodBandeira, QString::fromUtf8(c.bandeira) + "\t");
      d.edtCodAutorizacao->setFocus();
      QTest::keyClicks(d.edtCodAutorizacao, "AUT123");
      roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "Confirma os dados? "
      QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    }));
    teste::RespostaAJanela descricao(teste::RespostaAJanela::De<TfrmDescFormaPagto_99>([](TfrmDescFormaPagto_99& d) {
      d.edtDescricao->setFocus();
      QTest::keyClicks(d.edtDescricao, "troca de mercadoria");
      QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    }));
    roteiro_->pedidos.clear();
    teste::EscolherPeloTeclado(*t.cbPag, QString::fromUtf8(c.pagamento));
    EXPECT_EQ(cartao.respondidas + descricao.respondidas, 1);
    // Back in the list once the dialog is gone; then the list is left.
    ASSERT_NO_FATAL_FAILURE(teste::AtivaDeNovoCom(*menu_, *t.cbPag));
    QTest::keyClick(t.cbPag, Qt::Key_Tab);
    EXPECT_FALSE(t.cbPag->hasFocus());
    EXPECT_EQ(t.cbPag->currentText(), QString::fromUtf8(c.pagamento));
    const std::string xml = EmitirAutorizada(t);
    ASSERT_FALSE(xml.empty());
    const std::string pag = xml.substr(xml.find("<detPag>"), xml.find("</detPag>") - xml.find("<detPag>"));
    EXPECT_NE(pag.find(c.esperado), std::string::npos) << pag;
  }
  aoModal_ = nullptr;
}

// A CNPJ typed alone, key by key, into the empty "CNPJ / CPF" (no customer
// placed yet) and left by Tab, by Enter or by a click on "Emitir": the
// registered customer is placed whole each time and the note goes to it.
// One not registered is told once, kept for the quick registration, and
// nothing is sent.
TEST_F(VendaPelaJanelaPrincipal, DocumentoDigitadoSozinhoColocaOCliente) {
  const struct {
    const char* nome;
    Qt::Key tecla;  // Qt::Key_unknown: a click on "Emitir"
    const char* documento;
  } casos[] = {{"Tab", Qt::Key_Tab, "11444777000161"},
               {"Enter", Qt::Key_Return, "11444777000161"},
               {"clique no Emitir", Qt::Key_unknown, "11444777000161"},
               {"não cadastrado, Tab", Qt::Key_Tab, "11222333000181"},
               {"não cadastrado, clique no Emitir", Qt::Key_unknown, "11222333000181"}};
  menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
  Entrar();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const bool cadastrado = std::string(c.documento) == "11444777000161";
    Exec("delete from VendaNfe");
    TFVendaProduto& t = NovaVenda();
    ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
    ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "PRODUTO TESTE", "4", "10,00"));
    t.Edit33->setText("1");
    QApplication::setActiveWindow(menu_.get());
    t.PageControl2->setCurrentWidget(t.TabSheet4);
    t.Edit15->setFocus();
    QTest::keyClicks(t.Edit15, c.documento);
    ASSERT_EQ(t.Edit14->text(), "");
    roteiro_->pedidos.clear();
    avisos_.clear();
    const int envios = Pedidos(autoridade::TServico::Autorizacao);
    roteiro_->respostas = {RespostaJanela(cadastrado ? TResultadoModal::Sim : TResultadoModal::Ok)};
    if (c.tecla != Qt::Key_unknown) {
      QTest::keyClick(t.Edit15, c.tecla);
      if (cadastrado) {
        EXPECT_TRUE(Perguntas().isEmpty()) << Perguntas().join('|').toStdString();
        EXPECT_EQ(t.Edit14->text(), "CLIENTE TESTE LTDA");
        EXPECT_EQ(t.Edit17->text(), "AVENIDA PAULISTA");
        EXPECT_EQ(t.Edit16->text(), "111222333444");
        EXPECT_EQ(t.Edit52->text(), "1");
        EXPECT_EQ(t.Edit36->text(), "3550308");
        roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim)};  // "CONFIRMA EMISSÃO"
      }
    }
    if (cadastrado || c.tecla == Qt::Key_unknown) {
      QTest::mouseClick(t.BitBtn2, Qt::LeftButton);
      QCoreApplication::processEvents();
    }
    if (!cadastrado) {
      ASSERT_EQ(Perguntas().size(), 1) << Perguntas().join('|').toStdString();
      EXPECT_TRUE(Perguntas()[0].startsWith(QString::fromUtf8("CLIENTE NÃO LOCALIZADO"))) << Perguntas()[0].toStdString();
      EXPECT_EQ(t.Edit15->text(), c.documento);
      EXPECT_EQ(t.Edit14->text(), "");
      EXPECT_TRUE(Status().empty());
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
      continue;
    }
    EXPECT_EQ(Perguntas(), QStringList{QString::fromUtf8("CONFIRMA EMISSÃO")});
    ASSERT_EQ(Status(), std::vector<int>{100}) << avisos_.join('\n').toStdString();
    EXPECT_EQ(Linha("Cliente"), "CLIENTE TESTE LTDA");
    const std::string xml =
        teste::LerArquivo((menu_->GetEnderecoXML() + Linha("chaveNfe") + "-nfe.xml").toStdString());
    const std::string dest = xml.substr(xml.find("<dest>"), xml.find("</dest>") - xml.find("<dest>"));
    for (const char* parte : {"<CNPJ>11444777000161</CNPJ>", "<xLgr>AVENIDA PAULISTA</xLgr>", "<cMun>3550308</cMun>",
                              "<IE>111222333444</IE>"})
      EXPECT_NE(dest.find(parte), std::string::npos) << parte << "\n" << dest;
  }
}

// One CNPJ on two customers' rows (as "Importa XML" registers a supplier
// under each of its names), typed alone key by key into the empty
// "CNPJ / CPF" and left by Tab, by Enter or by a click on "Emitir": the list
// shows both and none is placed by chance ("Emitir" sends nothing and says
// so). The one picked goes on the note whole; the list closed without a
// pick places none, says so, and "Emitir" still sends nothing.
TEST_F(VendaPelaJanelaPrincipal, DocumentoDeDoisClientesAbreALista) {
  Exec("insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) values "
       "('FORNECEDOR ALFA LTDA', '33344455000183', '', 'RUA UM', '1', 'CAMBUI', 'CAMPINAS', 'SP', '13024000', "
       "'3509502')");
  Exec("insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Cidade, Estado, Cep, CodigoMun) values "
       "('ALFA FORNECEDORA', '33344455000183', '555666777888', 'RUA DOIS', '2', 'SE', 'SAO PAULO', 'SP', "
       "'01001000', '3550308')");
  const struct {
    const char* nome;
    Qt::Key tecla;  // Qt::Key_unknown: a click on "Emitir"
    bool escolhe;   // else the list is closed ("Fecha")
  } casos[] = {{"Tab, escolhido", Qt::Key_Tab, true},
               {"Enter, escolhido", Qt::Key_Return, true},
               {"clique no Emitir, escolhido", Qt::Key_unknown, true},
               {"Tab, lista fechada", Qt::Key_Tab, false},
               {"clique no Emitir, lista fechada", Qt::Key_unknown, false}};
  menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
  Entrar();
  const QString varios = QString::fromUtf8("O CNPJ/CPF 33344455000183 é de 2 clientes cadastrados");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("delete from VendaNfe");
    TFVendaProduto& t = NovaVenda();
    ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
    ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "PRODUTO TESTE", "4", "10,00"));
    t.Edit33->setText("1");
    QApplication::setActiveWindow(menu_.get());
    t.PageControl2->setCurrentWidget(t.TabSheet4);
    t.Edit15->setFocus();
    QTest::keyClicks(t.Edit15, "33344455000183");
    roteiro_->pedidos.clear();
    avisos_.clear();
    const int envios = Pedidos(autoridade::TServico::Autorizacao);
    const bool emitir = c.tecla == Qt::Key_unknown;
    if (emitir) roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
    else roteiro_->respostas.clear();
    if (emitir) {
      t.PageControl2->setCurrentWidget(t.TabSheet2);  // "Emitir" pressed from another page
      QTest::mouseClick(t.BitBtn2, Qt::LeftButton);
    } else {
      QTest::keyClick(t.Edit15, c.tecla);
    }
    QCoreApplication::processEvents();
    // The list of both, nothing placed, nothing sent.
    if (emitir) {
      ASSERT_EQ(Perguntas().size(), 1) << Perguntas().join('|').toStdString();
      EXPECT_TRUE(Perguntas()[0].startsWith(varios)) << Perguntas()[0].toStdString();
      EXPECT_EQ(t.PageControl2->currentWidget(), t.TabSheet4);
    } else {
      EXPECT_TRUE(Perguntas().isEmpty()) << Perguntas().join('|').toStdString();
    }
    ASSERT_TRUE(t.Panel19->isVisible());
    EXPECT_TRUE(t.DBGrid3->hasFocus());
    ASSERT_EQ(t.DBGrid3->rowCount(), 2);
    QStringList nomes;
    for (int i = 0; i < 2; ++i) nomes << t.DBGrid3->item(i, 0)->text();
    nomes.sort();
    EXPECT_EQ(nomes, (QStringList{"ALFA FORNECEDORA", "FORNECEDOR ALFA LTDA"}));
    EXPECT_EQ(t.Edit14->text(), "");
    EXPECT_EQ(t.Edit17->text(), "");
    EXPECT_EQ(t.Edit36->text(), "");
    EXPECT_EQ(t.ClienteAtual, 0);
    EXPECT_TRUE(Status().empty());
    EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);

    roteiro_->pedidos.clear();
    if (!c.escolhe) {
      roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
      QTest::mouseClick(t.BitBtn11, Qt::LeftButton);
      EXPECT_EQ(Perguntas(),
                QStringList{QString::fromUtf8("Nenhum cliente escolhido: nenhum cliente está no destinatário.")});
      EXPECT_FALSE(t.Panel19->isVisible());
      EXPECT_EQ(t.Edit14->text(), "");
      EXPECT_EQ(t.Edit15->text(), "33344455000183");
      EXPECT_EQ(t.ClienteAtual, 0);
      // "Emitir" again: the list again, told, nothing sent.
      roteiro_->pedidos.clear();
      roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
      QTest::mouseClick(t.BitBtn2, Qt::LeftButton);
      QCoreApplication::processEvents();
      ASSERT_EQ(Perguntas().size(), 1) << Perguntas().join('|').toStdString();
      EXPECT_TRUE(Perguntas()[0].startsWith(varios)) << Perguntas()[0].toStdString();
      EXPECT_TRUE(t.Panel19->isVisible());
      EXPECT_EQ(t.Edit14->text(), "");
      EXPECT_TRUE(Status().empty());
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
      continue;
    }
    // The second customer picked by the keyboard: placed whole.
    int linha = 0;
    while (t.DBGrid3->item(linha, 0)->text() != "ALFA FORNECEDORA") ++linha;
    t.DBGrid3->setCurrentCell(linha, 0);
    QTest::keyClick(t.DBGrid3, Qt::Key_Return);
    EXPECT_TRUE(Perguntas().isEmpty()) << Perguntas().join('|').toStdString();
    EXPECT_FALSE(t.Panel19->isVisible());
    EXPECT_EQ(t.Edit14->text(), "ALFA FORNECEDORA");
    EXPECT_EQ(t.Edit15->text(), "33344455000183");
    EXPECT_EQ(t.Edit17->text(), "RUA DOIS");
    EXPECT_EQ(t.Edit16->text(), "555666777888");
    EXPECT_EQ(t.Edit24->text(), "SAO PAULO");
    EXPECT_EQ(t.Edit36->text(), "3550308");
    EXPECT_EQ(t.Edit52->text(), "1");
    const std::string xml = EmitirAutorizada(t);
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(Linha("Cliente"), "ALFA FORNECEDORA");
    const std::string dest = xml.substr(xml.find("<dest>"), xml.find("</dest>") - xml.find("<dest>"));
    for (const char* parte : {"<CNPJ>33344455000183</CNPJ>",
                              "<xLgr>RUA DOIS</xLgr>", "<cMun>3550308</cMun>", "<IE>555666777888</IE>"})
      EXPECT_NE(dest.find(parte), std::string::npos) << parte << "\n" << dest;
    for (const char* outro : {"RUA UM", "CAMPINAS", "FORNECEDOR ALFA LTDA"})
      EXPECT_EQ(dest.find(outro), std::string::npos) << outro << "\n" << dest;
  }
}

// "CLIENTE NÃO LOCALIZADO" is told once for one value: after "Emitir" told
// it (or Tab did), the field entered and left unchanged says nothing; a
// changed value is checked again; "Emitir" still refuses it aloud, and a
// registered one typed over it is placed.
TEST_F(VendaPelaJanelaPrincipal, ClienteNaoLocalizadoDitoUmaVezPorValor) {
  menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
  Entrar();
  TFVendaProduto& t = NovaVenda();
  ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
  ASSERT_NO_FATAL_FAILURE(DigitarItem(t, "PRODUTO TESTE", "4", "10,00"));
  t.Edit33->setText("1");
  QApplication::setActiveWindow(menu_.get());
  t.PageControl2->setCurrentWidget(t.TabSheet4);
  const int envios = Pedidos(autoridade::TServico::Autorizacao);
  const QString naoLocalizado = QString::fromUtf8("CLIENTE NÃO LOCALIZADO");
  // Typed afresh (all selected, key by key), or only entered; then left.
  auto sair = [&](const char* documento, bool emitir) {
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
    QTest::mouseClick(t.Edit15, Qt::LeftButton);
    if (*documento != 0) {
      t.Edit15->selectAll();
      QTest::keyClicks(t.Edit15, documento);
    }
    if (emitir) QTest::mouseClick(t.BitBtn2, Qt::LeftButton);
    else QTest::keyClick(t.Edit15, Qt::Key_Tab);
    QCoreApplication::processEvents();
    return Perguntas();
  };
  const struct {
    const char* passo;
    const char* documento;  // "": entered and left unchanged
    bool emitir;
    int ditos;  // "CLIENTE NÃO LOCALIZADO" told
  } passos[] = {{"digitado, Emitir", "12345678000195", true, 1},
                {"entrado e deixado igual", "", false, 0},
                {"de novo igual", "", false, 0},
                {"trocado, Tab", "11222333000181", false, 1},
                {"igual depois do Tab", "", false, 0},
                {"Emitir de novo", "", true, 1},
                {"igual depois do Emitir", "", false, 0}};
  for (const auto& p : passos) {
    SCOPED_TRACE(p.passo);
    const QStringList ditas = sair(p.documento, p.emitir);
    EXPECT_EQ(ditas.size(), p.ditos) << ditas.join('|').toStdString();
    EXPECT_EQ(ditas.filter(naoLocalizado).size(), p.ditos) << ditas.join('|').toStdString();
    EXPECT_EQ(t.Edit14->text(), "");
    EXPECT_EQ(t.ClienteAtual, 0);
    EXPECT_TRUE(Status().empty());
    EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
  }
  EXPECT_EQ(t.Edit15->text(), "11222333000181");
  // A registered one typed over it: placed, nothing told.
  EXPECT_TRUE(sair("11444777000161", false).isEmpty()) << Perguntas().join('|').toStdString();
  EXPECT_EQ(t.Edit14->text(), "CLIENTE TESTE LTDA");
  EXPECT_EQ(t.Edit17->text(), "AVENIDA PAULISTA");
}

// ---- A session of the program that ended before its note's answer ----------------------

// The earlier session is a process of its own: the workstation of the
// multi-workstation tests (EstacaoFilha.Emitir), started on this test's
// database and authority and named as the program names it (this machine
// and that copy). This process is the program started again.
class SessaoEncerrada : public VendaPelaJanelaPrincipal {
 protected:
  void TearDown() override {
    if (anterior_ && anterior_->state() != QProcess::NotRunning) {
      anterior_->kill();
      anterior_->waitForFinished(10000);
    }
    VendaPelaJanelaPrincipal::TearDown();
  }

  // Starts the earlier session, which sends one sale (4 units at 10,00 to
  // CLIENTE TESTE LTDA).
  // `extras`: more of its environment ("NOME=valor").
  QProcess& SessaoAnterior(const QStringList& extras = {}) {
    anterior_ = std::make_unique<QProcess>();
    anterior_->setProcessEnvironment(AmbienteDaEstacao(extras));
    anterior_->setProcessChannelMode(QProcess::MergedChannels);
    anterior_->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EstacaoFilha.Emitir"});
    EXPECT_TRUE(anterior_->waitForStarted(10000));
    return *anterior_;
  }

  // A login of a copy of the program that is a process of its own (on
  // another computer with "VIZU_ID_MAQUINA=..."), through the main window
  // as a person logs in: the messages it showed, one line each.
  QStringList EntrarEmOutraCopia(const QStringList& extras = {}) {
    QProcess copia;
    copia.setProcessEnvironment(AmbienteDaEstacao(extras));
    copia.setProcessChannelMode(QProcess::MergedChannels);
    copia.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EstacaoFilha.Entrar"});
    EXPECT_TRUE(copia.waitForFinished(120000));
    const QString saida = QString::fromUtf8(copia.readAll());
    EXPECT_EQ(copia.exitCode(), 0) << saida.toStdString();
    return Mensagens(saida);
  }
  // The messages a copy started apart printed ("MENSAGEM <text>").
  static QStringList Mensagens(const QString& saida) {
    QStringList mensagens;
    for (const QString& linha : saida.split('\n'))
      if (linha.startsWith("MENSAGEM ")) mensagens << linha.mid(9);
    return mensagens;
  }

  // What a copy started apart is given: the office's database and folders,
  // the authority's addresses; `extras` add to it ("NOME=valor").
  QProcessEnvironment AmbienteDaEstacao(const QStringList& extras) {
    const std::string tabela = banco_.raiz() + "tabela.ini";
    teste::GravarArquivo(tabela, "[NFe_SP_H]\n"
                                 "NfeAutorizacao_4.00=" + sefaz_->URL("/ws/autorizacao") + "\n" +
                                 "NFeRetAutorizacao_4.00=" + sefaz_->URL("/ws/retautorizacao") + "\n" +
                                 "NfeConsultaProtocolo_4.00=" + sefaz_->URL("/ws/consulta") + "\n");
    TParametrosConexao banco;
    banco.tipo = TTipoConexao::Embutida;
    banco.arquivo = QString::fromStdString(banco_.raiz() + "teste.sqlite3");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VIZU_ESTACAO_BANCO", QString::fromStdString(teste::TextoDaConexao(banco)));
    env.insert("VIZU_ESTACAO_RAIZ", QString::fromStdString(banco_.raiz()));
    env.insert("VIZU_ESTACAO_TABELA", QString::fromStdString(tabela));
    env.insert("VIZU_ESTACAO_NOME", QString());
    env.insert("VIZU_ESTACAO_NOTAS", "1");
    env.remove("GTEST_SHARD_INDEX");
    env.remove("GTEST_TOTAL_SHARDS");
    for (const QString& e : extras) env.insert(e.section('=', 0, 0), e.section('=', 1));
    return env;
  }

  // The messages of `mensagens` that name note `numero`.
  static QStringList QueNomeiam(const QStringList& mensagens, int numero) {
    const QString nome = QString::fromUtf8("NF-e nº ") + QString::number(numero).rightJustified(9, '0');
    return mensagens.filter(nome);
  }
  // The notices kept for the computer that sent a note.
  int Avisos() {
    TConsulta q(banco_.dados(), "select count(*) as n from DesfechoParaAvisar");
    q.Abrir();
    return q.Inteiro("n");
  }

  // The authority's `servico` fails every time from now on (`ms`: the delay).
  void Falhar(autoridade::TServico servico, autoridade::TFalha falha, int ms = 0) {
    autoridade::TRoteiro r;
    r.Falha = falha;
    r.AtrasoMs = ms;
    r.Repeticoes = 0;
    sefaz_->Roteirizar(servico, r);
  }

  // The new-note button of the control screen: the pending-note notice it
  // showed ("number | customer | value"), none when a sale screen opened.
  QStringList NovaNota() {
    QStringList vistos;
    TExibicaoAviso anterior = InstalarExibicaoAvisos([&vistos](QDialog& d) {
      if (auto* pendente = dynamic_cast<TfrmAvisoNotaPendente*>(&d))
        vistos << pendente->lbNumeroNota->text() + " | " + pendente->lbCliente->text() + " | " +
                      pendente->lbValor->text();
      return static_cast<int>(QDialog::Accepted);
    });
    controle_->SpeedButton1->click();
    InstalarExibicaoAvisos(std::move(anterior));
    bool venda = false;
    for (QWidget* w : menu_->findChildren<QWidget*>()) venda = venda || dynamic_cast<TFVendaProduto*>(w) != nullptr;
    EXPECT_EQ(venda, vistos.isEmpty()) << vistos.join('\n').toStdString();
    return vistos;
  }

  // The main window's "Nota Especial": whether the fixed-asset sale screen
  // is open after its click.
  bool NotaEspecialAberta() {
    auto* botao = menu_->findChild<QAbstractButton*>(QStringLiteral("SpeedButton16"));
    EXPECT_NE(botao, nullptr);
    if (botao != nullptr) botao->click();
    for (QWidget* w : menu_->findChildren<QWidget*>())
      if (dynamic_cast<TFVendaAtivo*>(w) != nullptr) return true;
    return false;
  }

  // The messages that name the note of the earlier session.
  QStringList QueNomeiamANota() {
    QStringList r;
    for (const QString& m : Perguntas())
      if (m.contains(QString::fromUtf8("NF-e nº 000000001 - CLIENTE TESTE LTDA - R$ 40,00"))) r << m;
    return r;
  }

  // The messages that name note `numero` (any customer and value).
  QStringList QueNomeiam(int numero) { return QueNomeiam(Perguntas(), numero); }

  // The earlier session's note named by this computer's next recovery as
  // sent from here with the outcome `desfecho` ("100", "694"), and not
  // again by the one after it.
  void NomeadaAquiUmaVez(const QString& desfecho) {
    for (int vez = 0; vez < 2; ++vez) {
      roteiro_->pedidos.clear();
      roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
      menu_->SanearNotasDoEmitente();
      if (vez == 1) {
        EXPECT_TRUE(QueNomeiamANota().isEmpty()) << QueNomeiamANota().join('\n').toStdString();
        return;
      }
      ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
      EXPECT_TRUE(QueNomeiamANota()[0].startsWith("Nota(s) enviada(s) por este computador que tiveram a resposta"))
          << QueNomeiamANota()[0].toStdString();
      EXPECT_TRUE(QueNomeiamANota()[0].contains(": " + desfecho + " - ")) << QueNomeiamANota()[0].toStdString();
    }
  }

  // Note `numero` named with the outcome `desfecho` at the next login of the
  // other computer that sent it, and not at the login after it.
  void NomeadaNoOutroComputadorUmaVez(int numero, const QString& desfecho) {
    const QStringList primeira = EntrarEmOutraCopia({"VIZU_ID_MAQUINA=outro"});
    ASSERT_EQ(QueNomeiam(primeira, numero).size(), 1) << primeira.join('\n').toStdString();
    EXPECT_TRUE(QueNomeiam(primeira, numero)[0].startsWith("Nota(s) enviada(s) por este computador que tiveram a resposta"))
        << QueNomeiam(primeira, numero)[0].toStdString();
    EXPECT_TRUE(QueNomeiam(primeira, numero)[0].contains(": " + desfecho + " - "))
        << QueNomeiam(primeira, numero)[0].toStdString();
    const QStringList segunda = EntrarEmOutraCopia({"VIZU_ID_MAQUINA=outro"});
    EXPECT_TRUE(QueNomeiam(segunda, numero).isEmpty()) << segunda.join('\n').toStdString();
  }
  QString Coluna(int numero, const char* coluna) {
    TConsulta q(banco_.dados(), QString("select %1 from VendaNfe where numNota=:P0").arg(coluna));
    q.SetParametro(0, numero);
    q.Abrir();
    return q.Vazia() ? QStringLiteral("<sem linha>") : q.Texto(coluna).trimmed();
  }

  // Copy X of this computer sends its sale (4 x 10,00) and, once it has its
  // outcome as the authority left it, is killed.
  void CopiaMortaComRespostaPerdida(const QStringList& extras = {}) {
    QProcess& x = SessaoAnterior(QStringList{"VIZU_ESTACAO_SEGURAR=1"} + extras);
    QByteArray saida;
    for (int i = 0; i < 600 && !saida.contains("PRONTA"); ++i)
      if (x.waitForReadyRead(200)) saida += x.readAll();
    ASSERT_TRUE(saida.contains("PRONTA")) << saida.toStdString();
    ::kill(static_cast<pid_t>(x.processId()), SIGKILL);
    ASSERT_TRUE(x.waitForFinished(10000));
  }
  // What the check before a send told of note `numero` of another copy
  // (4 x 10,00 to CLIENTE TESTE LTDA) settled with `desfecho`: its name, its
  // outcome and the warning not to type the sale again.
  static void ConferirAvisoAntesDoEnvio(const QString& aviso, int numero, const QString& desfecho) {
    EXPECT_TRUE(aviso.contains(QString::fromUtf8("NF-e nº %1 - CLIENTE TESTE LTDA - R$ 40,00: %2 - ")
                                   .arg(QString::number(numero).rightJustified(9, '0'), desfecho)))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(
        QString::fromUtf8("Confira a relação de notas antes de digitar qualquer destas vendas novamente.")))
        << aviso.toStdString();
  }

  std::unique_ptr<QProcess> anterior_;
};

// The authority authorised the earlier session's note and its answer never
// came; that session ended. Started again while the authority is still
// silent, the program names the note at login, on the new-note button and
// on leaving, and opens no new sale; once "Reenvia" has settled it,
// nothing more is told.
TEST_F(SessaoEncerrada, RespostaPerdidaAvisadaAposReiniciarAteSerResolvida) {
  PerderConexaoDepoisDoRecebimento();
  const std::string saida = [&] {
    QProcess& p = SessaoAnterior();
    EXPECT_TRUE(p.waitForFinished(120000));
    return p.readAll().toStdString();
  }();
  ASSERT_EQ(Status(), std::vector<int>{11}) << saida;
  Falhar(autoridade::TServico::ConsultaProtocolo, autoridade::TFalha::Desconectar);
  Falhar(autoridade::TServico::RetAutorizacao, autoridade::TFalha::Desconectar);

  roteiro_->respostas.assign(3, RespostaJanela(TResultadoModal::Ok));
  Entrar();
  ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
  EXPECT_TRUE(QueNomeiamANota()[0].contains(QString::fromUtf8(": 11 - Necessário reenviar")))
      << QueNomeiamANota()[0].toStdString();
  EXPECT_EQ(NovaNota(), QStringList{"1 | CLIENTE TESTE LTDA | 40,00"});
  EXPECT_EQ(NovaNota(), QStringList{"1 | CLIENTE TESTE LTDA | 40,00"});
  // The other sale screen, "Nota Especial", names it too and opens no sale.
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
  EXPECT_FALSE(NotaEspecialAberta());
  ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();

  // Leaving (answered No to the confirmation) names it too.
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok), RespostaJanela(TResultadoModal::Nao)};
  menu_->Sair();
  ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
  EXPECT_TRUE(QueNomeiamANota()[0].startsWith("Antes de fechar, verifique se não tem nota em digitação para ser "
                                              "reenviada!"));

  // The authority answers: "Reenvia" records the authorisation.
  sefaz_->LimparRoteiros();
  ListarNoControle();
  controle_->SelecionarLinha(0);
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
  // Its DANFE is previewed: counted, not shown.
  int previas = 0;
  TVisualizadorRelatorio visualizador = InstalarVisualizadorRelatorio([&](TRelatorioParaVisualizar&) { ++previas; });
  controle_->SpeedButton4->click();
  InstalarVisualizadorRelatorio(std::move(visualizador));
  ASSERT_EQ(Status(), std::vector<int>{100}) << Perguntas().join("\n--\n").toStdString();
  EXPECT_EQ(previas, 1);
  EXPECT_TRUE(menu_->NotasSemDesfecho().empty());
  EXPECT_TRUE(NovaNota().isEmpty());
  EXPECT_TRUE(NotaEspecialAberta());
}

// The earlier session was killed (kill -9) while the authority was slow to
// answer its batch: its row stays "Em digitação", sent. Started again well
// within the recovery's grace, the program asks about it at once (the copy
// that sent it has ended) and names the note with its outcome; then a new
// sale opens without notice.
TEST_F(SessaoEncerrada, CopiaMortaDuranteOEnvioResolvidaLogoAoReiniciar) {
  autoridade::TRoteiro assincrono;
  assincrono.Modo = autoridade::TModoAutorizacao::Assincrono;
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, assincrono);
  Falhar(autoridade::TServico::RetAutorizacao, autoridade::TFalha::Atraso, 5000);
  QProcess& morta = SessaoAnterior();
  // The batch taken and its receipt asked for.
  for (int i = 0; i < 3000 && sefaz_->TotalRegistros() < 2; ++i) QThread::msleep(20);
  ASSERT_GE(sefaz_->TotalRegistros(), 2u);
  ::kill(static_cast<pid_t>(morta.processId()), SIGKILL);
  ASSERT_TRUE(morta.waitForFinished(10000));
  ASSERT_EQ(Status(), std::vector<int>{1});
  TConsulta enviada(banco_.dados(), "select Enviada from VendaNfe");
  enviada.Abrir();
  EXPECT_EQ(enviada.Inteiro("Enviada"), 1);

  sefaz_->LimparRoteiros();
  roteiro_->respostas.assign(3, RespostaJanela(TResultadoModal::Ok));
  Entrar();
  EXPECT_EQ(Status(), std::vector<int>{100});
  ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
  EXPECT_TRUE(QueNomeiamANota()[0].startsWith(QString::fromUtf8("1 nota(s) enviada(s) sem resposta foram "
                                                                "atualizadas pela consulta à SEFAZ")))
      << QueNomeiamANota()[0].toStdString();
  EXPECT_TRUE(QueNomeiamANota()[0].contains(": 100 - ")) << QueNomeiamANota()[0].toStdString();
  EXPECT_TRUE(NovaNota().isEmpty());
}

// Another computer shares this one's host name (cloned from one image, or
// named alike in its first characters) and the database: a number it
// reserved and a note it stored (a copy whose boot and process mean nothing
// here), and a note its running copy has in flight while the authority is
// slow. This computer starts, opens a new sale and issues a note: nothing
// of the other's is taken, asked about, written or named here, and the
// other records its own authorisation with its proof.
TEST_F(SessaoEncerrada, OutroComputadorComOMesmoNomeNaoEhTomadoPorEncerrado) {
  const QString outro = MaquinaDaEstacao(EstacaoAtual()) + "#terceiro.00000000.999999999.1";
  TNumeracaoNota n;
  n.codigoEmitente = 1;
  n.cnpjEmitente = QString::fromLatin1(teste::BancoDeTeste::kCnpj);
  n.ambiente = "2";
  n.estacao = outro;
  const TNotaReservada reservada = ReservarNumeroNota(banco_.dados(), n);
  const TNotaReservada guardada = ReservarNumeroNota(banco_.dados(), n);
  ASSERT_EQ(reservada.numero, 1);
  ASSERT_EQ(guardada.numero, 2);
  TLinhaNota linha;
  linha.chave = QString(44, '7');
  linha.cliente = "CLIENTE DO OUTRO";
  linha.valor = 15;
  GravarNotaReservada(banco_.dados(), guardada, n, linha, nullptr);

  // The other computer's running copy (its own identity) sends note 3; the
  // authority holds its answer.
  autoridade::TRoteiro lenta;
  lenta.Falha = autoridade::TFalha::Atraso;
  lenta.AtrasoMs = 8000;
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, lenta);
  QProcess& outra = SessaoAnterior({"VIZU_ID_MAQUINA=outro"});
  for (int i = 0; i < 3000 && Pedidos(autoridade::TServico::Autorizacao) < 1; ++i) QThread::msleep(20);
  ASSERT_EQ(Pedidos(autoridade::TServico::Autorizacao), 1);
  ASSERT_EQ(Coluna(3, "Status"), "1");
  // Its boot is not this computer's: by the boot alone it would look ended.
  const QString estacaoDaOutra = Coluna(3, "Estacao");
  ASSERT_TRUE(estacaoDaOutra.contains("#outro.")) << estacaoDaOutra.toStdString();
  Exec("update VendaNfe set Estacao=:P0 where numNota=3",
       {estacaoDaOutra.section('.', 0, 0) + ".00000000." + estacaoDaOutra.section('.', 2)});

  roteiro_->respostas.assign(3, RespostaJanela(TResultadoModal::Ok));
  Entrar();
  roteiro_->respostas.clear();
  TFVendaProduto& t = NovaVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  EXPECT_EQ(Coluna(4, "Status"), "100") << Perguntas().join("\n--\n").toStdString();
  EXPECT_TRUE(notasPendentes_.isEmpty()) << notasPendentes_.join('\n').toStdString();
  for (int numero : {1, 2, 3}) EXPECT_TRUE(QueNomeiam(numero).isEmpty()) << QueNomeiam(numero).join('\n').toStdString();
  EXPECT_EQ(Pedidos(autoridade::TServico::ConsultaProtocolo), 0);
  // The other's reservation and stored note are as it left them.
  EXPECT_EQ(Coluna(1, "Status"), "0");
  EXPECT_EQ(Coluna(1, "Reserva"), reservada.reserva);
  EXPECT_EQ(Coluna(1, "Estacao"), outro);
  EXPECT_EQ(Coluna(2, "Status"), "1");
  EXPECT_EQ(Coluna(2, "chaveNfe"), linha.chave);
  EXPECT_EQ(Coluna(2, "Reserva"), guardada.reserva);
  EXPECT_EQ(Coluna(3, "SaneadaEm"), "");

  // The other's answer comes: recorded there, with its proof.
  ASSERT_TRUE(outra.waitForFinished(60000));
  const std::string saida = outra.readAll().toStdString();
  EXPECT_NE(saida.find("NOTA 100 "), std::string::npos) << saida;
  EXPECT_EQ(Coluna(3, "Status"), "100");
  EXPECT_FALSE(Coluna(3, "Protocolo").isEmpty());
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), 2);
}

// A copy was killed while the authority held the answer to its batch (no
// receipt stored). Started again at once, the program asks about the note
// (its copy has ended) and the authority, still processing the batch,
// answers 217: that is no answer yet, the note stays pending and is told so.
// Once the grace has passed the program asks again by itself, and the note
// ends authorised with its protocol and its authorised XML, sent once.
TEST_F(SessaoEncerrada, NaoConstaDuranteOProcessamentoPerguntadoDeNovoAposACarencia) {
  autoridade::TRoteiro lenta;
  lenta.Falha = autoridade::TFalha::Atraso;
  lenta.AtrasoMs = 20000;
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, lenta);
  QProcess& morta = SessaoAnterior();
  for (int i = 0; i < 3000 && Pedidos(autoridade::TServico::Autorizacao) < 1; ++i) QThread::msleep(20);
  ASSERT_EQ(Pedidos(autoridade::TServico::Autorizacao), 1);
  ::kill(static_cast<pid_t>(morta.processId()), SIGKILL);
  ASSERT_TRUE(morta.waitForFinished(10000));
  ASSERT_EQ(Status(), std::vector<int>{1});
  ASSERT_EQ(Coluna(1, "Enviada"), "1");
  ASSERT_EQ(Coluna(1, "Recibo"), "");

  sefaz_->LimparRoteiros();
  autoridade::TRoteiro naoConsta;
  naoConsta.cStat = 217;
  sefaz_->Roteirizar(autoridade::TServico::ConsultaProtocolo, naoConsta);
  roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
  Entrar();
  EXPECT_EQ(Pedidos(autoridade::TServico::ConsultaProtocolo), 1);
  EXPECT_EQ(Status(), std::vector<int>{1});
  EXPECT_EQ(Coluna(1, "Enviada"), "1");
  ASSERT_FALSE(QueNomeiamANota().isEmpty());
  EXPECT_TRUE(QueNomeiamANota().last().contains("ainda sem a resposta")) << QueNomeiamANota().last().toStdString();

  // The program asks again by itself once the grace has passed (on the
  // server's clock, moved here).
  auto* timer = menu_->findChild<QTimer*>(QStringLiteral("TimerSaneamento"));
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(timer->isActive());
  EXPECT_GT(timer->remainingTime(), (kCarenciaEnvioSegundos - 60) * 1000);
  Exec("update VendaNfe set EnviadaEm='2000-01-01 00:00:00.000', SaneadaEm='2000-01-01 00:00:00.000'");
  roteiro_->pedidos.clear();
  timer->start(0);
  for (int i = 0; i < 500 && Status() != std::vector<int>{100}; ++i) QTest::qWait(20);
  ASSERT_EQ(Status(), std::vector<int>{100}) << Perguntas().join("\n--\n").toStdString();
  EXPECT_FALSE(Coluna(1, "Protocolo").isEmpty());
  EXPECT_FALSE(Coluna(1, "DigestValue").isEmpty());
  const QString xml = menu_->GetEnderecoXML() + Coluna(1, "chaveNfe") + "-nfe.xml";
  EXPECT_NE(teste::LerArquivo(xml.toStdString()).find("<nfeProc"), std::string::npos) << xml.toStdString();
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), 1);
  ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
  EXPECT_TRUE(QueNomeiamANota()[0].contains(": 100 - ")) << QueNomeiamANota()[0].toStdString();
  EXPECT_FALSE(timer->isActive());
}

// Two copies on this computer (a terminal server): the first one's answer
// was lost and it ended; the second then sold, and its check before the
// send settled the first one's note. The second told it before its own
// note went (asked, and answered Yes), which tells it on this computer: the
// next login here names it no more, nor the second copy's own note.
TEST_F(SessaoEncerrada, DesfechoResolvidoPorOutraCopiaAvisadoNelaAntesDoEnvio) {
  PerderConexaoDepoisDoRecebimento();
  {
    QProcess& a = SessaoAnterior();
    ASSERT_TRUE(a.waitForFinished(120000));
  }
  ASSERT_EQ(Status(), std::vector<int>{11});
  sefaz_->LimparRoteiros();
  QStringList mensagens;
  {
    QProcess& b = SessaoAnterior();
    ASSERT_TRUE(b.waitForFinished(120000));
    const QString saida = QString::fromUtf8(b.readAll());
    ASSERT_EQ(Status(), (std::vector<int>{100, 100})) << saida.toStdString();
    mensagens = Mensagens(saida);
  }
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), 2);
  ASSERT_EQ(QueNomeiam(mensagens, 1).size(), 1) << mensagens.join('\n').toStdString();
  ConferirAvisoAntesDoEnvio(QueNomeiam(mensagens, 1)[0], 1, "100");
  EXPECT_EQ(Avisos(), 0);

  roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
  Entrar();
  EXPECT_TRUE(QueNomeiamANota().isEmpty()) << QueNomeiamANota().join('\n').toStdString();
  EXPECT_TRUE(QueNomeiam(2).isEmpty()) << QueNomeiam(2).join('\n').toStdString();
}

// Two copies on this computer. The person's sale is typed on this copy's
// sale screen; copy X sends a sale, the authority authorises it but its
// answer is lost, and X is killed. "Emitir" here: the check before the send
// settles X's note and tells it before anything is sent (number, customer,
// value, outcome, and the warning not to type it again), asking whether
// the new note goes. No: nothing is sent, the sale stays on the screen. Yes:
// one new note. Told here, neither is told again at the next login.
TEST_F(SessaoEncerrada, NotaDeCopiaMortaResolvidaNaVendaAvisadaAntesDoEnvio) {
  Entrar();
  TFVendaProduto& t = NovaVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  int numero = 0;  // X's note
  for (const TResultadoModal resposta : {TResultadoModal::Nao, TResultadoModal::Sim}) {
    SCOPED_TRACE(resposta == TResultadoModal::Sim ? "Sim" : "Nao");
    ++numero;
    PerderConexaoDepoisDoRecebimento();
    ASSERT_NO_FATAL_FAILURE(CopiaMortaComRespostaPerdida());
    ASSERT_EQ(Coluna(numero, "Status"), "11");
    sefaz_->LimparRoteiros();
    const int envios = Pedidos(autoridade::TServico::Autorizacao);
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(resposta)};
    t.BitBtn2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Coluna(numero, "Status"), "100");
    ASSERT_EQ(Perguntas().size(), 2) << Perguntas().join("\n--\n").toStdString();
    EXPECT_EQ(Perguntas()[0], QString::fromUtf8("CONFIRMA EMISSÃO"));
    ConferirAvisoAntesDoEnvio(Perguntas()[1], numero, "100");
    EXPECT_EQ(roteiro_->pedidos[1].mensagem.botoes, mbSim | mbNao);
    EXPECT_EQ(roteiro_->pedidos[1].mensagem.padrao, mbNao);
    EXPECT_EQ(Avisos(), 0);
    if (resposta == TResultadoModal::Nao) {
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios);
      EXPECT_EQ(Notas().size(), 1u);
      ASSERT_TRUE(venda_);
      EXPECT_TRUE(t.BitBtn2->isEnabled());
      EXPECT_EQ(t.Itens.size(), 1u);
    } else {
      EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), envios + 1);
      ASSERT_EQ(Notas().size(), 3u);
      EXPECT_EQ(Coluna(3, "Status"), "100");
    }
  }
  roteiro_->pedidos.clear();
  roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
  menu_->SanearNotasDoEmitente();
  for (int n : {1, 2, 3}) EXPECT_TRUE(QueNomeiam(n).isEmpty()) << QueNomeiam(n).join('\n').toStdString();
}

// Copy X of this computer sends a sale whose answer is lost and is killed.
// "Emitir" here settles X's note and asks the question before the send;
// while it is open, another copy of this computer logs in: that login does
// not tell X's note again (it is being told here), nor does the next one
// after "Não".
TEST_F(SessaoEncerrada, PerguntaAbertaNumaCopiaNaoRepetidaNoLoginDeOutra) {
  Entrar();
  TFVendaProduto& t = NovaVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  PerderConexaoDepoisDoRecebimento();
  ASSERT_NO_FATAL_FAILURE(CopiaMortaComRespostaPerdida());
  ASSERT_EQ(Coluna(1, "Status"), "11");
  sefaz_->LimparRoteiros();
  QStringList naOutra;
  bool entrou = false;
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Nao)};
  roteiro_->aoPerguntar = [&](const TPedidoMensagem& p) {
    if (entrou || !p.texto.contains("Emitir a nova nota?")) return;
    entrou = true;
    naOutra = EntrarEmOutraCopia();
  };
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  roteiro_->aoPerguntar = {};
  ASSERT_TRUE(entrou) << Perguntas().join("\n--\n").toStdString();
  EXPECT_EQ(Coluna(1, "Status"), "100");
  ASSERT_EQ(Perguntas().size(), 2) << Perguntas().join("\n--\n").toStdString();
  ConferirAvisoAntesDoEnvio(Perguntas()[1], 1, "100");
  EXPECT_TRUE(QueNomeiam(naOutra, 1).isEmpty()) << naOutra.join('\n').toStdString();
  EXPECT_EQ(Avisos(), 0);
  const QStringList depois = EntrarEmOutraCopia();
  EXPECT_TRUE(QueNomeiam(depois, 1).isEmpty()) << depois.join('\n').toStdString();
}

// Copy X of this computer sends a sale whose answer is lost and is killed;
// another computer's login settles it, leaving its notice for this
// computer. This main window's look tells it; while its message is open,
// another copy of this computer logs in and does not tell it again. Told
// once: nothing left, and the next login names nothing.
TEST_F(SessaoEncerrada, AvisoDaJanelaPrincipalAbertoNaoRepetidoNoLoginDeOutra) {
  Entrar();
  auto* timer = menu_->findChild<QTimer*>(QStringLiteral("TimerAvisos"));
  ASSERT_NE(timer, nullptr);
  PerderConexaoDepoisDoRecebimento();
  ASSERT_NO_FATAL_FAILURE(CopiaMortaComRespostaPerdida());
  sefaz_->LimparRoteiros();
  Exec("update VendaNfe set EnviadaEm='2000-01-01 00:00:00.000'");
  const QStringList outro = EntrarEmOutraCopia({"VIZU_ID_MAQUINA=outro"});
  ASSERT_EQ(Coluna(1, "Status"), "100") << outro.join('\n').toStdString();
  ASSERT_EQ(Avisos(), 1);

  QStringList naOutra;
  bool entrou = false;
  roteiro_->pedidos.clear();
  roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
  roteiro_->aoPerguntar = [&](const TPedidoMensagem& p) {
    if (entrou || !p.texto.contains(QString::fromUtf8("NF-e nº 000000001"))) return;
    entrou = true;
    naOutra = EntrarEmOutraCopia();
  };
  timer->start(0);
  QTest::qWait(50);
  roteiro_->aoPerguntar = {};
  ASSERT_TRUE(entrou) << Perguntas().join("\n--\n").toStdString();
  ASSERT_EQ(QueNomeiam(1).size(), 1) << Perguntas().join("\n--\n").toStdString();
  EXPECT_TRUE(QueNomeiam(1)[0].startsWith("Nota(s) enviada(s) por este computador que tiveram a resposta"))
      << QueNomeiam(1)[0].toStdString();
  EXPECT_TRUE(QueNomeiam(naOutra, 1).isEmpty()) << naOutra.join('\n').toStdString();
  EXPECT_EQ(Avisos(), 0);
  const QStringList depois = EntrarEmOutraCopia();
  EXPECT_TRUE(QueNomeiam(depois, 1).isEmpty()) << depois.join('\n').toStdString();
}

// Two people on one computer (a terminal server), each under their own
// system account. A copy of Ana's and a copy of this account send a sale
// each; both answers are lost and both copies are killed. "Emitir" here
// settles both and tells both before the send; answered here, only this
// account's notice is cleared: Ana's next login tells her note, once, and
// not this account's; this account's next login tells neither.
TEST_F(SessaoEncerrada, DuasContasNoMesmoComputadorCadaUmaAvisadaDaSua) {
  Entrar();
  TFVendaProduto& t = NovaVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  const QString ana = QStringLiteral("VIZU_CONTA=9001:ana");
  // Both copies hold after their send, so that neither settles the other's
  // note (a running copy's send keeps its grace); then both are killed.
  std::vector<std::unique_ptr<QProcess>> copias;
  for (const QStringList& extras : {QStringList{ana}, QStringList{}}) {
    PerderConexaoDepoisDoRecebimento();
    QProcess& x = SessaoAnterior(QStringList{"VIZU_ESTACAO_SEGURAR=1"} + extras);
    QByteArray saida;
    for (int i = 0; i < 600 && !saida.contains("PRONTA"); ++i)
      if (x.waitForReadyRead(200)) saida += x.readAll();
    ASSERT_TRUE(saida.contains("PRONTA")) << saida.toStdString();
    copias.push_back(std::move(anterior_));
  }
  for (auto& x : copias) {
    ::kill(static_cast<pid_t>(x->processId()), SIGKILL);
    ASSERT_TRUE(x->waitForFinished(10000));
  }
  ASSERT_EQ(Coluna(1, "Status"), "11");
  ASSERT_EQ(Coluna(2, "Status"), "11");
  EXPECT_EQ(Coluna(1, "Conta"), "9001:ana");
  EXPECT_EQ(Coluna(2, "Conta"), ContaAtual());
  sefaz_->LimparRoteiros();
  roteiro_->pedidos.clear();
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Nao)};
  t.BitBtn2->click();
  QCoreApplication::processEvents();
  ASSERT_EQ(Perguntas().size(), 2) << Perguntas().join("\n--\n").toStdString();
  ConferirAvisoAntesDoEnvio(Perguntas()[1], 1, "100");
  ConferirAvisoAntesDoEnvio(Perguntas()[1], 2, "100");
  EXPECT_EQ(Avisos(), 1);

  const QStringList primeira = EntrarEmOutraCopia({ana});
  ASSERT_EQ(QueNomeiam(primeira, 1).size(), 1) << primeira.join('\n').toStdString();
  EXPECT_TRUE(QueNomeiam(primeira, 1)[0].startsWith("Nota(s) enviada(s) por este computador que tiveram a resposta"))
      << QueNomeiam(primeira, 1)[0].toStdString();
  EXPECT_TRUE(QueNomeiam(primeira, 2).isEmpty()) << primeira.join('\n').toStdString();
  EXPECT_EQ(Avisos(), 0);
  const QStringList segunda = EntrarEmOutraCopia({ana});
  EXPECT_TRUE(QueNomeiam(segunda, 1).isEmpty()) << segunda.join('\n').toStdString();
  const QStringList desta = EntrarEmOutraCopia();
  EXPECT_TRUE(QueNomeiam(desta, 1).isEmpty() && QueNomeiam(desta, 2).isEmpty()) << desta.join('\n').toStdString();
}

// The sale's note sent without an answer; meanwhile its number was voided
// elsewhere, or the note was cancelled from another computer, and a notice
// was kept for this one. "Emitir" tells it (the number voided, or the note
// cancelled) before the sale goes as a new note, and that clears the
// notice: told once, on the screen of the person who sent it.
TEST_F(SessaoEncerrada, NumeroInutilizadoOuNotaCanceladaAvisadosUmaVezNaTela) {
  Entrar();
  menu_->VIZuNFe().Dormir = [](std::chrono::milliseconds) {};
  int numero = 0;
  for (const char* como : {"inutilizado", "cancelada"}) {
    SCOPED_TRACE(como);
    const QString c = QString::fromLatin1(como);
    autoridade::TRoteiro envio;
    envio.Repeticoes = 0;
    envio.Falha = autoridade::TFalha::Desconectar;
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, envio);
    TFVendaProduto& t = NovaVenda();
    ASSERT_NO_FATAL_FAILURE(Digitar(t));
    Emitir(t);
    sefaz_->LimparRoteiros();
    numero = ProximoNumero() - 1;
    ASSERT_EQ(Coluna(numero, "Status"), "11");
    ASSERT_EQ(Coluna(numero, "Enviada"), "1");
    if (c == "inutilizado") {
      ASSERT_EQ(teste::InutilizacaoConcedida(banco_.dados(), numero), 1);
    } else {
      Exec("update VendaNfe set Status=101, descStatus='Cancelamento de NF-e homologado' where numNota=:P0",
           {numero});
      TConsulta id(banco_.dados(), "select id from VendaNfe where numNota=:P0");
      id.SetParametro(0, numero);
      id.Abrir();
      AnotarDesfechoParaQuemEnviou(banco_.dados(), id.Inteiro("id"), "OUTRO#outro.1.2.3", true);
    }
    ASSERT_EQ(Avisos(), 1);
    avisos_.clear();
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok), RespostaJanela(TResultadoModal::Sim)};
    t.BitBtn2->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(Perguntas().size(), 2) << Perguntas().join("\n--\n").toStdString();
    EXPECT_TRUE(Perguntas()[0].contains(QString::number(numero).rightJustified(9, '0')) && Perguntas()[0].contains(c))
        << Perguntas()[0].toStdString();
    EXPECT_EQ(Perguntas()[1], QString::fromUtf8("CONFIRMA EMISSÃO"));
    EXPECT_EQ(Coluna(numero + 1, "Status"), "100");
    EXPECT_EQ(Avisos(), 0);
  }
}

// Another computer's copy sent a note and its answer was lost; that copy
// ended. Past the grace, this computer logs in: its recovery settles the
// note and says so here, which tells the person here, not the person at the
// computer that sent it. That computer's next login names the note with
// its outcome, once.
TEST_F(SessaoEncerrada, DesfechoResolvidoPorOutroComputadorAvisadoNoQueEnviou) {
  PerderConexaoDepoisDoRecebimento();
  {
    QProcess& outra = SessaoAnterior({"VIZU_ID_MAQUINA=outro"});
    ASSERT_TRUE(outra.waitForFinished(120000));
  }
  ASSERT_EQ(Status(), std::vector<int>{11});
  sefaz_->LimparRoteiros();
  Exec("update VendaNfe set EnviadaEm='2000-01-01 00:00:00.000'");
  roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
  Entrar();
  ASSERT_EQ(Status(), std::vector<int>{100});
  ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
  EXPECT_TRUE(QueNomeiamANota()[0].startsWith(QString::fromUtf8("1 nota(s) enviada(s) sem resposta foram atualizadas")))
      << QueNomeiamANota()[0].toStdString();
  EXPECT_EQ(Avisos(), 1);

  NomeadaNoOutroComputadorUmaVez(1, "100");
  EXPECT_EQ(Avisos(), 0);
}

// Another computer's copy sent a note whose batch the authority refused
// (or whose number it had voided) in the receipt, and ended before reading
// it. "Reenvia" on this computer's control screen learns it from the
// receipt and tells it here; the computer that sent the note names it with
// that outcome at its next login, once.
TEST_F(SessaoEncerrada, ReenviaDaNotaDeOutroComputadorRecusadaNoReciboAvisadaAoQueEnviou) {
  const struct {
    int cStat;
    int status;  // the row's, after "Reenvia"
  } casos[] = {{694, 1}, {206, 102}};
  roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
  Entrar();
  int numero = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cStat);
    ++numero;
    Exec("delete from VendaNfe");
    autoridade::TRoteiro envio, mudo;
    envio.Repeticoes = mudo.Repeticoes = 0;
    envio.Modo = autoridade::TModoAutorizacao::Assincrono;
    envio.cStatItens = {c.cStat};
    mudo.Falha = autoridade::TFalha::Desconectar;
    sefaz_->Roteirizar(autoridade::TServico::RetAutorizacao, mudo);
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, envio);
    {
      QProcess& outra = SessaoAnterior({"VIZU_ID_MAQUINA=outro", "VIZU_ESTACAO_SEM_ESPERA=1"});
      ASSERT_TRUE(outra.waitForFinished(120000));
    }
    ASSERT_EQ(Status(), std::vector<int>{11});
    ASSERT_FALSE(Coluna(numero, "Recibo").isEmpty());
    sefaz_->LimparRoteiros();

    controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
    ASSERT_TRUE(controle_);
    ListarNoControle();
    controle_->SelecionarLinha(0);
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
    controle_->SpeedButton4->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(Coluna(numero, "Status"), QString::number(c.status)) << Perguntas().join("\n--\n").toStdString();
    EXPECT_TRUE(Perguntas().last().startsWith(QString::number(c.cStat) + " - ")) << Perguntas().last().toStdString();

    NomeadaNoOutroComputadorUmaVez(numero, QString::number(c.cStat));
  }
}

// Two copies on this computer (a terminal server). Copy A's batch is
// refused in its receipt, and A is killed before it reads it. Copy B (this
// one) presses "Emitir": its recovery reads the refusal, and tells it
// before anything is sent (A's sale has no note; its number serves B's);
// answered Yes, B's note takes A's number. Told there, the next login on
// this computer does not tell it again.
TEST_F(SessaoEncerrada, RecusaDaCopiaMortaTomadaPelaProximaVendaAvisadaAntesDoEnvio) {
  Entrar();
  TFVendaProduto& t = NovaVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  autoridade::TRoteiro envio, mudo;
  envio.Repeticoes = mudo.Repeticoes = 0;
  envio.Modo = autoridade::TModoAutorizacao::Assincrono;
  envio.cStatItens = {694};
  mudo.Falha = autoridade::TFalha::Desconectar;
  sefaz_->Roteirizar(autoridade::TServico::RetAutorizacao, mudo);
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, envio);
  ASSERT_NO_FATAL_FAILURE(CopiaMortaComRespostaPerdida({"VIZU_ESTACAO_SEM_ESPERA=1"}));
  ASSERT_EQ(Status(), std::vector<int>{11});
  ASSERT_FALSE(Coluna(1, "Recibo").isEmpty());
  sefaz_->LimparRoteiros();

  roteiro_->pedidos.clear();
  roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // the question after the check
  Emitir(t);
  // B's note under A's number; A's sale has none.
  ASSERT_EQ(Status(), std::vector<int>{100}) << Perguntas().join("\n--\n").toStdString();
  EXPECT_EQ(Coluna(1, "Status"), "100");
  ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
  ConferirAvisoAntesDoEnvio(QueNomeiamANota()[0], 1, "694");
  EXPECT_EQ(Avisos(), 0);

  roteiro_->pedidos.clear();
  roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
  menu_->SanearNotasDoEmitente();
  EXPECT_TRUE(QueNomeiamANota().isEmpty()) << QueNomeiamANota().join('\n').toStdString();
}

// A copy is killed after the authority took its batch (103) and while it
// waits for the answer, which refuses the note (694). The receipt is on
// the row from the moment the authority gave it: the recovery at this
// computer reads the refusal in it and names it, warning not to type the
// sale again, and "Reenvia" (before any recovery, or after it) names the
// refusal too and sends nothing. Told once: no notice is left.
TEST_F(SessaoEncerrada, RecusaNoReciboDaCopiaMortaAntesDaRespostaNomeadaSemReenvio) {
  roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
  Entrar();
  for (const bool pelaRecuperacao : {true, false}) {
    SCOPED_TRACE(pelaRecuperacao ? "recuperação" : "Reenvia");
    Exec("delete from VendaNfe");
    const int numero = ProximoNumero();
    autoridade::TRoteiro envio;
    envio.Modo = autoridade::TModoAutorizacao::Assincrono;
    envio.cStatItens = {694};
    sefaz_->Roteirizar(autoridade::TServico::Autorizacao, envio);
    Falhar(autoridade::TServico::RetAutorizacao, autoridade::TFalha::Atraso, 30000);
    QProcess& a = SessaoAnterior({"VIZU_ESTACAO_SEM_ESPERA=1"});
    // Killed once the batch was taken, while its answer is still to come.
    for (int i = 0; i < 1500 && (Pedidos(autoridade::TServico::RetAutorizacao) == 0 ||
                                 Coluna(numero, "Recibo").isEmpty() || Coluna(numero, "Recibo") == "<sem linha>");
         ++i)
      QThread::msleep(20);
    ::kill(static_cast<pid_t>(a.processId()), SIGKILL);
    ASSERT_TRUE(a.waitForFinished(10000));
    ASSERT_EQ(Coluna(numero, "Status"), "1");
    ASSERT_EQ(Coluna(numero, "Enviada"), "1");
    ASSERT_FALSE(Coluna(numero, "Recibo").isEmpty());
    sefaz_->LimparRoteiros();
    const int enviadas = Pedidos(autoridade::TServico::Autorizacao);

    if (pelaRecuperacao) {
      roteiro_->pedidos.clear();
      roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
      menu_->SanearNotasDoEmitente();
      ASSERT_EQ(QueNomeiam(numero).size(), 1) << Perguntas().join("\n--\n").toStdString();
      EXPECT_TRUE(QueNomeiam(numero)[0].contains(": 694 - ")) << QueNomeiam(numero)[0].toStdString();
      EXPECT_TRUE(QueNomeiam(numero)[0].contains("antes de digitar qualquer destas vendas novamente"))
          << QueNomeiam(numero)[0].toStdString();
      EXPECT_TRUE(Coluna(numero, "descStatus").startsWith("694 - ")) << Coluna(numero, "descStatus").toStdString();
    }
    const QStringList reenvia = Reenvia();
    ASSERT_FALSE(reenvia.isEmpty());
    EXPECT_TRUE(reenvia.last().contains("694 - ") && reenvia.last().contains("rejeitada"))
        << reenvia.join("\n--\n").toStdString();
    EXPECT_EQ(reenvia.filter(QString::fromUtf8("Deseja reenviá-la")).size(), 0) << reenvia.join("\n--\n").toStdString();
    EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), enviadas);
    EXPECT_EQ(Coluna(numero, "Status"), "1");
    EXPECT_EQ(Coluna(numero, "Enviada"), "0");
    EXPECT_EQ(Avisos(), 0);
  }
}

// The roads that settle a note a killed copy left with its batch's receipt.
enum class TCaminhoDoRecibo { Recuperacao, AtualizaStatus, Reenvia, AntesDoEnvio };
struct TCasoRecibo {
  const char* nome;
  TCaminhoDoRecibo caminho;
  int cStat;  // what the receipt answers for the note
};
void PrintTo(const TCasoRecibo& caso, std::ostream* os) { *os << caso.nome; }

class ReciboDaCopiaMorta : public SessaoEncerrada, public ::testing::WithParamInterface<TCasoRecibo> {};

// A copy is killed while the authority processes its batch (the receipt is
// on the row). The receipt then answers the note authorised or denied, while
// the protocol query, its base not caught up yet, answers 217 "não consta".
// Whichever road settles the note, the receipt's answer stands: the row takes
// it with the receipt's protocol and digest, the stored note becomes the
// authorised document with that protocol, nothing is sent again, and the
// person is told the outcome.
TEST_P(ReciboDaCopiaMorta, RespostaDoReciboNaoDesfeitaPeloNaoConsta) {
  const TCasoRecibo caso = GetParam();
  const QString desfecho = QString::number(caso.cStat);
  // The recovery is the next login's; the other roads are taken by a
  // person already logged in.
  if (caso.caminho != TCaminhoDoRecibo::Recuperacao) {
    roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
    Entrar();
  }
  TFVendaProduto* venda = nullptr;
  if (caso.caminho == TCaminhoDoRecibo::AntesDoEnvio) {
    // This copy's sale is typed before the other copy's note goes.
    roteiro_->respostas.clear();
    venda = &NovaVenda();
    ASSERT_NO_FATAL_FAILURE(Digitar(*venda));
  }
  autoridade::TRoteiro envio;
  envio.Modo = autoridade::TModoAutorizacao::Assincrono;
  envio.cStatItens = {caso.cStat};
  sefaz_->Roteirizar(autoridade::TServico::Autorizacao, envio);
  Falhar(autoridade::TServico::RetAutorizacao, autoridade::TFalha::Atraso, 30000);
  QProcess& morta = SessaoAnterior({"VIZU_ESTACAO_SEM_ESPERA=1"});
  // Killed once the batch was taken, while its answer is still to come.
  for (int i = 0; i < 1500 && (Pedidos(autoridade::TServico::RetAutorizacao) == 0 || Coluna(1, "Recibo").isEmpty() ||
                               Coluna(1, "Recibo") == "<sem linha>");
       ++i)
    QThread::msleep(20);
  ::kill(static_cast<pid_t>(morta.processId()), SIGKILL);
  ASSERT_TRUE(morta.waitForFinished(10000));
  ASSERT_EQ(Coluna(1, "Status"), "1");
  ASSERT_EQ(Coluna(1, "Enviada"), "1");
  ASSERT_FALSE(Coluna(1, "Recibo").isEmpty());
  sefaz_->LimparRoteiros();
  autoridade::TRoteiro naoConsta;
  naoConsta.cStat = 217;
  naoConsta.Repeticoes = 0;
  sefaz_->Roteirizar(autoridade::TServico::ConsultaProtocolo, naoConsta);

  switch (caso.caminho) {
    case TCaminhoDoRecibo::Recuperacao:
      roteiro_->pedidos.clear();
      roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
      Entrar();
      ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
      EXPECT_TRUE(QueNomeiamANota()[0].contains(": " + desfecho + " - ")) << QueNomeiamANota()[0].toStdString();
      break;
    case TCaminhoDoRecibo::AtualizaStatus:
      ListarNoControle();
      controle_->SelecionarLinha(0);
      roteiro_->pedidos.clear();
      roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
      controle_->SpeedButton11->click();
      EXPECT_EQ(Perguntas().join('|').toStdString(), "Confirma Opção? ");
      break;
    case TCaminhoDoRecibo::Reenvia: {
      // An authorised note's DANFE is previewed: counted, not shown.
      int previas = 0;
      TVisualizadorRelatorio visualizador =
          InstalarVisualizadorRelatorio([&](TRelatorioParaVisualizar&) { ++previas; });
      const QStringList perguntas = Reenvia();
      InstalarVisualizadorRelatorio(std::move(visualizador));
      EXPECT_EQ(perguntas.filter(QString::fromUtf8("Deseja reenviá-la")).size(), 0)
          << perguntas.join("\n--\n").toStdString();
      EXPECT_EQ(previas, caso.cStat == 100 ? 1 : 0) << perguntas.join("\n--\n").toStdString();
      break;
    }
    case TCaminhoDoRecibo::AntesDoEnvio:
      roteiro_->pedidos.clear();
      roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // the question after the check
      Emitir(*venda);
      ASSERT_EQ(QueNomeiamANota().size(), 1) << Perguntas().join("\n--\n").toStdString();
      ConferirAvisoAntesDoEnvio(QueNomeiamANota()[0], 1, desfecho);
      // This sale's own note goes under the next number.
      EXPECT_EQ(Coluna(2, "Status"), "100");
      break;
  }
  EXPECT_EQ(Coluna(1, "Status"), desfecho) << Perguntas().join("\n--\n").toStdString();
  const QString protocolo = Coluna(1, "Protocolo");
  EXPECT_EQ(protocolo.size(), 15) << protocolo.toStdString();
  EXPECT_FALSE(Coluna(1, "DigestValue").isEmpty());
  EXPECT_FALSE(Coluna(1, "descStatus").isEmpty());
  // The killed copy's batch is the only one of its note.
  EXPECT_EQ(Pedidos(autoridade::TServico::Autorizacao), caso.caminho == TCaminhoDoRecibo::AntesDoEnvio ? 2 : 1);
  const QString arquivo = menu_->GetEnderecoXML() + Coluna(1, "chaveNfe") + "-nfe.xml";
  const std::string xml = teste::LerArquivo(arquivo.toStdString());
  EXPECT_NE(xml.find("<nfeProc"), std::string::npos) << arquivo.toStdString();
  EXPECT_NE(xml.find("<protNFe"), std::string::npos) << arquivo.toStdString();
  EXPECT_NE(xml.find("<nProt>" + protocolo.toStdString() + "</nProt>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<cStat>" + desfecho.toStdString() + "</cStat>"), std::string::npos) << xml;
}

INSTANTIATE_TEST_SUITE_P(
    Caminhos, ReciboDaCopiaMorta,
    ::testing::Values(TCasoRecibo{"RecuperacaoAutorizada", TCaminhoDoRecibo::Recuperacao, 100},
                      TCasoRecibo{"RecuperacaoDenegada", TCaminhoDoRecibo::Recuperacao, 110},
                      TCasoRecibo{"AtualizaStatusAutorizada", TCaminhoDoRecibo::AtualizaStatus, 100},
                      TCasoRecibo{"AtualizaStatusDenegada", TCaminhoDoRecibo::AtualizaStatus, 302},
                      TCasoRecibo{"ReenviaAutorizada", TCaminhoDoRecibo::Reenvia, 100},
                      TCasoRecibo{"ReenviaDenegada", TCaminhoDoRecibo::Reenvia, 302},
                      TCasoRecibo{"AntesDoEnvioAutorizada", TCaminhoDoRecibo::AntesDoEnvio, 100},
                      TCasoRecibo{"AntesDoEnvioDenegada", TCaminhoDoRecibo::AntesDoEnvio, 110}),
    [](const ::testing::TestParamInfo<TCasoRecibo>& info) { return std::string(info.param.nome); });

// This copy's sale is sent and its answer lost; another computer's login,
// once the grace has passed, settles the note and keeps its notice for this
// copy, which still runs. Its main window tells it, once, with the warning
// not to type the sale again, and never inside an open question. While the
// sale screen that sent it is open, that screen tells it at its next
// "Emitir" and the main window does not.
TEST_F(SessaoEncerrada, DesfechoDeOutroComputadorAvisadoPelaCopiaQueRoda) {
  Entrar();
  auto* timer = menu_->findChild<QTimer*>(QStringLiteral("TimerAvisos"));
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(timer->isActive());
  // The main window's look, now: what it said.
  auto olhar = [&] {
    roteiro_->pedidos.clear();
    roteiro_->respostas.assign(4, RespostaJanela(TResultadoModal::Ok));
    timer->start(0);
    QTest::qWait(50);
    return Perguntas();
  };
  for (const bool telaAberta : {false, true}) {
    SCOPED_TRACE(telaAberta ? "tela de venda aberta" : "tela de venda fechada");
    if (!controle_) controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
    ASSERT_TRUE(controle_);
    const int numero = ProximoNumero();
    roteiro_->respostas.clear();
    PerderConexaoDepoisDoRecebimento();
    TFVendaProduto& t = NovaVenda();
    ASSERT_NO_FATAL_FAILURE(Digitar(t));
    Emitir(t);
    ASSERT_EQ(Coluna(numero, "Status"), "11");
    sefaz_->LimparRoteiros();
    if (!telaAberta) {
      roteiro_->respostas.push_back(RespostaJanela(TResultadoModal::Sim));  // "Fecha esta página"
      t.close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Exec("update VendaNfe set EnviadaEm='2000-01-01 00:00:00.000'");
    const QStringList outro = EntrarEmOutraCopia({"VIZU_ID_MAQUINA=outro"});
    ASSERT_EQ(Coluna(numero, "Status"), "100") << outro.join('\n').toStdString();
    ASSERT_EQ(Avisos(), 1);

    if (telaAberta) {
      EXPECT_TRUE(QueNomeiam(olhar(), numero).isEmpty()) << Perguntas().join("\n--\n").toStdString();
      EXPECT_EQ(Avisos(), 1);
      ASSERT_TRUE(venda_);
      roteiro_->pedidos.clear();
      roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok)};
      venda_->BitBtn2->click();
      QCoreApplication::processEvents();
      ASSERT_EQ(Perguntas().size(), 1) << Perguntas().join("\n--\n").toStdString();
      EXPECT_TRUE(Perguntas()[0].contains(QString::fromUtf8("desta venda, enviada antes, foi autorizada")))
          << Perguntas()[0].toStdString();
    } else {
      // Not inside an open question: told once it is answered.
      {
        const TPerguntaAberta aberta;
        EXPECT_TRUE(olhar().isEmpty()) << Perguntas().join("\n--\n").toStdString();
      }
      QTest::qWait(1500);
      const QStringList ditas = QueNomeiam(Perguntas(), numero);
      ASSERT_EQ(ditas.size(), 1) << Perguntas().join("\n--\n").toStdString();
      EXPECT_TRUE(ditas[0].startsWith("Nota(s) enviada(s) por este programa")) << ditas[0].toStdString();
      EXPECT_TRUE(ditas[0].contains(": 100 - ")) << ditas[0].toStdString();
      EXPECT_TRUE(ditas[0].contains("antes de digitar qualquer destas vendas novamente")) << ditas[0].toStdString();
    }
    // Told once.
    EXPECT_EQ(Avisos(), 0);
    EXPECT_TRUE(QueNomeiam(olhar(), numero).isEmpty()) << Perguntas().join("\n--\n").toStdString();
    EXPECT_TRUE(timer->isActive());
  }
}

// The grace of a note whose answer was lost ends while the XML file list
// asks "Confirma" about a note it read into the shared component, with the
// question's own event loop running (as a message box's does), or a real
// modal window open over it. The second look does not run inside: nothing
// is asked of the authority, no row changes, and the note the screen read
// stays in the component until the answer; the note is then registered
// from it, and the second look comes after. It stops when the program is
// left.
TEST_F(VendaPelaJanelaPrincipal, SegundaOlhadaNaoEntraNaPerguntaDaRelacaoDeXml) {
  Entrar();
  // A note whose row is gone: its file, in this month's folder, is listed
  // to be registered. (The list reads the program's root folder.)
  const QByteArray raizAntes = qgetenv("VIZU_ROOT_DIR");
  qputenv("VIZU_ROOT_DIR", QByteArray::fromStdString(banco_.raiz()));
  struct TRestaurarRaiz {
    QByteArray antes;
    ~TRestaurarRaiz() {
      if (antes.isEmpty())
        qunsetenv("VIZU_ROOT_DIR");
      else
        qputenv("VIZU_ROOT_DIR", antes);
    }
  } restaurar{raizAntes};
  const QString chave = OutraVendaAutorizada();
  Exec("delete from VendaNfe");
  const QString mes = PastaRaizXml("2") + menu_->Label7->text().trimmed() + "/NFe/" +
                      QDate::currentDate().toString("yyyyMM") + "/";
  QDir().mkpath(mes);
  ASSERT_TRUE(QFile::copy(menu_->GetEnderecoXML() + chave + "-nfe.xml", mes + chave + "-nfe.xml"));
  PerderConexaoDepoisDoRecebimento();
  TFVendaProduto& t = NovaVenda();
  ASSERT_NO_FATAL_FAILURE(Digitar(t));
  Emitir(t);
  ASSERT_EQ(Status(), std::vector<int>{11});
  sefaz_->LimparRoteiros();
  // The control screen the sale screen closed is gone, as the program's
  // own event loop would have made it by now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* timer = menu_->findChild<QTimer*>(QStringLiteral("TimerSaneamento"));
  ASSERT_NE(timer, nullptr);
  const struct {
    const char* nome;
    bool janelaModal;
  } casos[] = {{"laço de eventos da pergunta", false}, {"janela modal", true}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // The lost note sent long ago: its grace has ended.
    Exec("delete from VendaNfe where chaveNfe=:P0", {chave});
    Exec("update VendaNfe set Status=11, descStatus='Necessário reenviar', Protocolo=null, DigestValue=null, "
         "EnviadaEm='2000-01-01 00:00:00.000', SaneadaEm=null");
    controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
    ASSERT_TRUE(controle_);
    const std::size_t pedidos = sefaz_->TotalRegistros();
    bool perguntou = false;
    roteiro_->aoPerguntar = [&](const TPedidoMensagem& p) {
      if (p.texto != "Confirma") return;
      perguntou = true;
      timer->start(0);
      if (c.janelaModal) {
        QDialog janela(menu_.get());
        QTimer::singleShot(300, &janela, &QDialog::accept);
        janela.exec();
      } else {
        QEventLoop laco;
        QTimer::singleShot(300, &laco, &QEventLoop::quit);
        laco.exec();
      }
      EXPECT_EQ(sefaz_->TotalRegistros(), pedidos);
      EXPECT_EQ(Status(), std::vector<int>{11});
      const TNotasFiscais& notas = menu_->VIZuNFe().NotasFiscais();
      ASSERT_EQ(notas.Count(), 1);
      EXPECT_EQ(QString::fromStdString(notas.Items(0)->NFe().infNFe.ID).mid(3), chave);
    };
    aoModal_ = [&](QDialog& d) {
      auto* relacao = dynamic_cast<TFRelacaoArqXml*>(&d);
      if (relacao == nullptr) return;
      for (int l = 0; l < relacao->sg->rowCount(); ++l)
        if (relacao->sg->item(l, 0)->text() == chave) emit relacao->sg->cellClicked(l, 0);
      relacao->SpeedButton1->click();
    };
    roteiro_->pedidos.clear();
    roteiro_->respostas = {RespostaJanela(TResultadoModal::Sim), RespostaJanela(TResultadoModal::Ok)};
    controle_->SpeedButton10->click();
    aoModal_ = nullptr;
    roteiro_->aoPerguntar = nullptr;
    ASSERT_TRUE(perguntou) << Perguntas().join("\n--\n").toStdString();
    TConsulta registrada(banco_.dados(), "select numNota from VendaNfe where chaveNfe=:P0");
    registrada.SetParametro(0, chave);
    registrada.Abrir();
    EXPECT_EQ(registrada.Quantidade(), 1);

    // Then the second look.
    TConsulta pendente(banco_.dados(), "select Status from VendaNfe where chaveNfe<>:P0");
    pendente.SetParametro(0, chave);
    for (int i = 0; i < 300; ++i) {
      pendente.Abrir();
      if (pendente.Inteiro("Status") == 100) break;
      QTest::qWait(20);
    }
    EXPECT_EQ(pendente.Inteiro("Status"), 100) << Perguntas().join("\n--\n").toStdString();
    EXPECT_GT(sefaz_->TotalRegistros(), pedidos);
  }

  // Leaving the program: the second look does not come any more.
  timer->start(60000);
  roteiro_->respostas = {RespostaJanela(TResultadoModal::Ok), RespostaJanela(TResultadoModal::Sim)};
  menu_->Sair();
  EXPECT_EQ(roteiro_->saidasPedidas, 1);
  EXPECT_FALSE(timer->isActive());
}

}  // namespace
}  // namespace vizu
