// A newcomer's first note on the demonstration: a fresh root set up by the
// program's own demonstration creation (as run.sh does), the local authority
// with its CNPJ registry, and the main road driven through the screens:
// login DEMO/DEMO, the demonstration issuer, the product-sale screen, a
// demonstration customer and product, "Emitir", the DANFE, the control
// screen. Also the quick customer registration against the registry.
#include <gtest/gtest.h>

#include <QTest>

#include <QAbstractItemModel>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <typeinfo>

#include "app/data/UDados.h"
#include "app/data/UDemonstracao.h"
#include "app/data/UPrimeiroUso.h"
#include "app/fiscal/UAvisos.h"
#include "app/fiscal/UControleEmissaoNFe.h"
#include "app/shell/UAcesso.h"
#include "app/shell/UFuncoes.h"
#include "app/shell/UMenu.h"
#include "autoridade/VIZuAutoridadeLocal.h"
#include "danfe/VIZuNFeDANFEFR.h"
#include "danfe/VIZuNFeDANFEFRDM.h"
#include "danfe/VIZuRelatorio.h"
#include "foundation/tables/VIZuIBGE.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "invoice/UDialogosVenda.h"
#include "invoice/URegistroTelasVenda.h"
#include "invoice/UVendaAtivoTela.h"
#include "invoice/UVendaProduto.h"
#include "tests/app/AplicacaoTeste.h"
#include "invoice/VendaTelaTeste.h"
#include "tests/app/PostgresTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::Pki;

QVariant Resposta(TResultadoModal r) { return QVariant::fromValue(r); }

// VIZU_ROOT_DIR for the scope of the object: what reads the root by itself
// (the registry lookup's settings) finds the demonstration's.
class RaizDoPrograma {
 public:
  explicit RaizDoPrograma(const std::string& raiz) {
    if (const char* v = std::getenv("VIZU_ROOT_DIR")) anterior_ = v;
    setenv("VIZU_ROOT_DIR", raiz.c_str(), 1);
  }
  ~RaizDoPrograma() {
    if (anterior_) setenv("VIZU_ROOT_DIR", anterior_->c_str(), 1);
    else unsetenv("VIZU_ROOT_DIR");
  }

 private:
  std::optional<std::string> anterior_;
};

class Demonstracao : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clocks of the test PKI's authority (2024-03-10).
    DefinirRelogio([] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); });
    avisoAnterior_ = InstalarExibicaoAvisos([this](QDialog& d) {
      if (auto* erro = dynamic_cast<TfrmAvisoErro*>(&d))
        avisos_ << erro->memoObs->toPlainText() + " / " + erro->memSolucao->toPlainText();
      return static_cast<int>(QDialog::Accepted);
    });

    // The demonstration folder as run.sh leaves it: settings file, database
    // and what --criar-demonstracao creates, the issuer's A1 in the
    // certificate folder, the CA and the registry named in Connection.ini.
    ibge_.PastaCache = raiz_;
    ibge_.URLServico = "http://127.0.0.1:1";  // the embedded list only
    CriarConfiguracaoPadrao(raiz_);
    TOpcoesDados opcoes;
    opcoes.raiz = raiz_;
    opcoes.arquivoSegredos = raiz_ + "configuracoes.segredos";
    opcoes.ibge = &ibge_;
    dados_ = std::make_unique<TDados>(opcoes);
    const QStringList criados = CriarDemonstracao(*dados_, QString::fromStdString(Pki().cnpj.serie));
    EXPECT_EQ(criados.size(), 7) << criados.join('\n').toStdString();
    fs::create_directories(raiz_ + "certificados");
    fs::copy_file(Pki().cnpj.pfx, raiz_ + "certificados/" + Pki().cnpj.serie + ".pfx");
    teste::GravarArquivo(raiz_ + "certificados.senhas", Pki().cnpj.serie + "=" + teste::PKITeste::kSenha + "\n");
    fs::permissions(raiz_ + "certificados.senhas", fs::perms::owner_read | fs::perms::owner_write);

    autoridade::TConfiguracao c = teste::ConfiguracaoAutoridade();
    c.PortaConsultaCNPJ = 0;
    sefaz_ = std::make_unique<autoridade::TAutoridadeLocal>(c);
    sefaz_->Iniciar();
    // The demonstration's service table as run.sh writes it: the state's
    // services and both contingencies' at the local authority.
    tabela_ = SubstituirTodas(
        teste::LerArquivo(VIZU_TEST_SOURCE_DIR "/resources/demonstracao/VIZuNFeServicos.ini"), "@URL@",
        sefaz_->URL(""));
    teste::GravarArquivo(raiz_ + "VIZuNFeServicos.ini", tabela_);
    sefaz_->CarregarTabela(tabela_);
    const std::string conexao = raiz_ + "Connection.ini";
    GravaIniConexao("SEFAZ", "CAFILE", QString::fromStdString(Pki().caPem), conexao);
    GravaIniConexao("CONSULTAS", "URL_CNPJ",
                    QString("https://127.0.0.1:%1").arg(sefaz_->PortaConsultaCNPJ()), conexao);
    GravaIniConexao("CONSULTAS", "CAFILE", QString::fromStdString(Pki().caPem), conexao);

    RegistrarTelasDeVenda();
    TOpcoesMenu opcoes_menu;
    opcoes_menu.raiz = raiz_;
    opcoes_menu.hoje = [] { return QDate(2024, 3, 10); };
    opcoes_menu.executarModal = [this](QDialog& d) { return Modal(d); };
    menu_ = std::make_unique<TFMenu>(opcoes_menu);
    menu_->DefinirDados(*dados_);
    menu_->show();
    TVIZuNFe& nfe = menu_->VIZuNFe();
    nfe.Configuracoes().WebServices().SetParams(DividirTexto(U'\n', tabela_));
    nfe.Configuracoes().Certificados().SetRepositorio({raiz_ + "certificados", raiz_ + "certificados.senhas"});
    // Whatever the user does with the DANFE (preview or print) ends as a PDF.
    auto pdf = [this](const relatorio::TTrabalhoRelatorio& r) {
      r.GravarPDF(raiz_ + "danfe" + std::to_string(++impressoes_) + ".pdf");
    };
    menu_->VIZuNFeDANFEFR().Engine().Imprimir = pdf;
    menu_->VIZuNFeDANFEFR().Engine().Visualizar = pdf;
  }

  void TearDown() override {
    delete venda_.data();
    menu_.reset();
    TelasDoControle() = {};
    sefaz_.reset();
    dados_.reset();
    InstalarExibicaoAvisos(std::move(avisoAnterior_));
    DefinirRelogio({});
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }

  // The modal windows, answered as the user would.
  int Modal(QDialog& d) {
    modais_ << QString::fromLatin1(typeid(d).name());
    if (auto* acesso = dynamic_cast<TFAcesso*>(&d)) {
      acesso->EscolherUsuario(0);
      acesso->Edit2->setText(kSenhaDemonstracao);
      acesso->Confirmar();
      return acesso->result();
    }
    if (auto* pesquisa = dynamic_cast<TFPesquisaProduto*>(&d)) {
      for (int i = 0; i < pesquisa->DBGrid1->rowCount(); ++i)
        if (pesquisa->DBGrid1->item(i, 0)->text() == produtoEscolhido_) pesquisa->DBGrid1->setCurrentCell(i, 0);
      pesquisa->Button1->click();
      return pesquisa->result();
    }
    if (auto* cadastro = dynamic_cast<TfrmCadClientes*>(&d)) {
      if (cadastroRapido_) cadastroRapido_(*cadastro);
      return cadastro->result();
    }
    return static_cast<int>(QDialog::Rejected);
  }

  // Logs in and opens the control screen.
  void Entrar() {
    menu_->ClicarEmitente(0);
    menu_->bitbtn1->click();
    EXPECT_TRUE(menu_->Logado());
    controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
    if (!controle_) throw std::runtime_error("control screen not opened");
  }
  // The control screen's new-note button: the product-sale screen.
  TFVendaProduto& NovaVenda() {
    delete venda_.data();
    if (!controle_) controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
    if (!controle_) throw std::runtime_error("control screen not opened");
    controle_->SpeedButton1->click();
    for (QWidget* w : menu_->findChildren<QWidget*>())
      if (auto* v = dynamic_cast<TFVendaProduto*>(w)) venda_ = v;
    if (!venda_) throw std::runtime_error("sale screen not opened");
    return *venda_;
  }
  TFVendaProduto& AbrirVenda() {
    Entrar();
    return NovaVenda();
  }

  // The one note sent to the customer of that document: authorised.
  void ConferirAutorizada(const char* documento) {
    TConsulta v(*dados_, "select * from VendaNfe where cpfCNPJ=:P0");
    v.SetParametro(0, QString::fromLatin1(documento));
    v.Abrir();
    ASSERT_EQ(v.Quantidade(), 1);
    EXPECT_EQ(v.Inteiro("Status"), 100);
  }

  QStringList Perguntas() {
    QStringList r;
    for (const auto& p : roteiro_->pedidos) r << p.mensagem.texto;
    return r;
  }

  // Two of the demonstration's pens, found by part of their description and
  // read as typed, ready to be added.
  void EscolherCanetas(TFVendaProduto& t) {
    produtoEscolhido_ = "CANETA ESFEROGRAFICA AZUL";
    t.edDescricao->setText("CANETA");
    t.BitBtn7->click();
    t.Edit12->setText("2");
    t.Edit12Exit();
    ASSERT_TRUE(t.Edit13Exit());
  }
  // "Adiciona", one volume and "Emitir", each confirmed.
  void AdicionarEEmitir(TFVendaProduto& t) {
    roteiro_->respostas.push_back(Resposta(TResultadoModal::Sim));  // "CONFIRMA PRODUTO"
    t.BitBtn8->click();
    t.Edit33->setText("1");
    roteiro_->respostas.push_back(Resposta(TResultadoModal::Sim));  // "CONFIRMA EMISSÃO"
    t.BitBtn2->click();
    QCoreApplication::processEvents();
  }

  // A fixed-asset sale ("Nota Especial") of the one registered item to the
  // company customer, in the form of emission given; `xml` the authorised
  // note as stored. Registers the item and the CFOP 5.551 first, as the user
  // does before the first such sale.
  void VenderAtivo(const QString& forma, std::string& xml) {
    TConsulta(*dados_, "insert into ProdAtivoFixo (Codigo, Descricao, Unidade, OrigemP, CST_ICMS, ModBC_ICMS, "
                       "Aliq_ICMS, CST_PIS, CST_COFINS, Aliq_PIS, Aliq_CONFINS, CST_IPI, NCM, Preco) values (1, "
                       "'NOTEBOOK DO ESCRITORIO', 'UN', '0', 'CST00', '3', 18, 'pis01', 'cof01', 1.65, 7.6, 'ipi99', "
                       "'84713012', 1000)")
        .Executar();
    TConsulta(*dados_, "insert into CADCFOP (CFOP, Descricao, OBS_FIXA) values ('5.551', 'VENDA DE ATIVO "
                       "IMOBILIZADO', 'VENDA DE BEM DO ATIVO')")
        .Executar();
    QPointer<TFVendaAtivo> t = dynamic_cast<TFVendaAtivo*>(menu_->AbrirTela("TFVendaAtivo"));
    ASSERT_TRUE(t);
    t->ComboBox3->setCurrentIndex(t->ComboBox3->findText(forma));
    ASSERT_EQ(t->ComboBox3->currentText(), forma);
    t->Edit15->setText("11444777000161");
    t->BitBtn1->click();
    t->Dbl1Enter();
    t->Dbl1Click(t->Dbl1->findText("VENDA DE ATIVO IMOBILIZADO"));
    ASSERT_EQ(t->EdtCfopInicial->text(), "5.551");
    t->Edit11->setText("NOTEBOOK");
    t->BitBtn7->click();
    t->EdtQtde->setText("1");
    t->EdtQtdeExit();
    ASSERT_TRUE(t->EdtValorUnitExit());
    roteiro_->pedidos.clear();
    roteiro_->respostas = {Resposta(TResultadoModal::Sim)};  // "CONFIRMA PRODUTO"
    t->BitBtn8->click();
    t->Edit33->setText("1");
    roteiro_->respostas = {Resposta(TResultadoModal::Sim)};  // "CONFIRMA EMISSÃO"
    t->BitBtn2->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Perguntas().join('|').toStdString(), "CONFIRMA PRODUTO|CONFIRMA EMISSÃO");
    ASSERT_NO_FATAL_FAILURE(ConferirAutorizada("11444777000161"));
    TConsulta v(*dados_, "select chaveNfe from VendaNfe where cpfCNPJ='11444777000161'");
    v.Abrir();
    xml = teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
    delete t.data();
  }

  teste::RoteiroInstalado roteiro_;
  std::string raiz_ = teste::PastaTemporaria("vizu-demonstracao") + "/";
  RaizDoPrograma raizDoPrograma_{raiz_};
  TVIZuIBGE ibge_;
  std::unique_ptr<TDados> dados_;
  std::string tabela_;
  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz_;
  std::unique_ptr<TFMenu> menu_;
  QPointer<TFControleEmissaoNFe> controle_;
  QPointer<TFVendaProduto> venda_;
  TExibicaoAviso avisoAnterior_;
  QString produtoEscolhido_;
  std::function<void(TfrmCadClientes&)> cadastroRapido_;
  QStringList modais_;
  QStringList avisos_;
  int impressoes_ = 0;
};

// One note to each demonstration customer: the company (a taxpayer, with
// its IE) and the person (a non-taxpayer, sold to as final consumer).
TEST_F(Demonstracao, NotasAutorizadasImpressasENoControle) {
  const struct {
    const char* parteDoNome;
    const char* documento;
    const char* indicador;  // of the recipient's state registration
    bool consumidorFinal;
    const char* parteDoProduto;
    const char* produto;
    const char* preco;
    const char* quantidade;
    double valor;
    const char* tributos;  // approximate taxes: the shipped table's federal + state rates
  } casos[] = {
      {"COMERCIO", "11444777000161", "1", false, "CANETA", "CANETA ESFEROGRAFICA AZUL", "2,50", "10", 25.0,
       "8.25"},  // 15% + 18%
      {"MARIA", "52998224725", "9", true, "CADERNO", "CADERNO UNIVERSITARIO 96 FOLHAS", "18,90", "2", 37.8,
       "11.72"},  // 13% + 18%
  };
  Entrar();
  QStringList chaves;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.parteDoNome);
    roteiro_->pedidos.clear();
    TFVendaProduto& t = NovaVenda();
    ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
    if (c.consumidorFinal) t.cbConsumidorFinal->setCurrentIndex(1);
    // The customer by part of its name, chosen from the list.
    t.Edit14->setText(c.parteDoNome);
    t.BitBtn1->click();
    ASSERT_FALSE(t.Panel19->isHidden());
    ASSERT_EQ(t.DBGrid3->rowCount(), 1);
    t.BitBtn10->click();
    EXPECT_EQ(t.Edit15->text(), c.documento);
    EXPECT_EQ(t.Edit52->text(), c.indicador);
    // The product by part of its description, chosen in the lookup.
    produtoEscolhido_ = c.produto;
    t.edDescricao->setText(c.parteDoProduto);
    t.BitBtn7->click();
    ASSERT_EQ(t.edDescricao->text(), c.produto);
    EXPECT_EQ(t.Edit13->text(), c.preco);
    t.Edit12->setText(c.quantidade);
    t.Edit12Exit();
    ASSERT_TRUE(t.Edit13Exit());
    roteiro_->respostas.push_back(Resposta(TResultadoModal::Sim));  // "CONFIRMA PRODUTO"
    t.BitBtn8->click();
    ASSERT_EQ(t.Itens.size(), 1u);
    t.Edit33->setText("1");  // volumes
    roteiro_->respostas.push_back(Resposta(TResultadoModal::Sim));  // "CONFIRMA EMISSÃO"
    t.BitBtn2->click();
    QCoreApplication::processEvents();

    EXPECT_EQ(Perguntas().join('|').toStdString(), "CONFIRMA PRODUTO|CONFIRMA EMISSÃO");
    EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(ConferirAutorizada(c.documento));
    TConsulta v(*dados_, "select * from VendaNfe where cpfCNPJ=:P0");
    v.SetParametro(0, QString::fromLatin1(c.documento));
    v.Abrir();
    EXPECT_EQ(v.Texto("Usuario"), kUsuarioDemonstracao);
    EXPECT_DOUBLE_EQ(v.Real("Valor"), c.valor);
    const QString chave = v.Texto("chaveNfe").trimmed();
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(6, 14), kCnpjEmitenteDemonstracao);
    chaves << chave;

    // The approximate taxes come from the shipped table.
    const QString xml = menu_->GetEnderecoXML() + chave + "-nfe.xml";
    const std::string documento = teste::LerArquivo(xml.toStdString());
    EXPECT_NE(documento.find(std::string("<vTotTrib>") + c.tributos + "</vTotTrib>"), std::string::npos);

    // The DANFE, once, of this note: its key, as the DANFE prints it
    // (groups of four digits).
    ASSERT_EQ(impressoes_, chaves.size());
    std::string texto;
    const std::string pdf = raiz_ + "danfe" + std::to_string(impressoes_) + ".pdf";
    ASSERT_EQ(teste::Executar("pdftotext '" + pdf + "' -", &texto), 0) << texto;
    std::string digitos;
    for (char ch : texto)
      if (ch >= '0' && ch <= '9') digitos += ch;
    EXPECT_NE(digitos.find(chave.toStdString()), std::string::npos) << texto;
  }

  // The notes in the control screen's list of the month.
  if (!controle_) controle_ = dynamic_cast<TFControleEmissaoNFe*>(menu_->AbrirTela("TFControleEmissaoNFe"));
  ASSERT_TRUE(controle_);
  controle_->dtInicial->setDate(QDate(2024, 3, 1));
  controle_->dtFinal->setDate(QDate(2024, 3, 31));
  controle_->sbPesquisa->click();
  const QAbstractItemModel* m = controle_->DBGrid1->model();
  ASSERT_NE(m, nullptr);
  for (const QString& chave : chaves) {
    bool achada = false;
    for (int l = 0; l < m->rowCount(); ++l)
      for (int col = 0; col < m->columnCount(); ++col)
        achada = achada || m->index(l, col).data().toString().contains(chave);
    EXPECT_TRUE(achada) << chave.toStdString();
  }
}

// The quick registration asks the demonstration's registry: a company it
// knows becomes a customer with the registry's data and the municipality
// code of its city (the registry gives none), is placed on the note and gets
// it authorised; one it does not know gives the registry's warning and
// stores nothing. Enter in the CNPJ looks the company up.
TEST_F(Demonstracao, CadastroRapidoPelaConsultaDeCNPJ) {
  TFVendaProduto& t = AbrirVenda();
  const struct {
    const char* cnpj;
    bool conhecido;
  } casos[] = {{"12345678000195", true}, {"11222333000262", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cnpj);
    roteiro_->pedidos.clear();
    t.Edit14->clear();
    t.Edit15->setText(c.cnpj);
    roteiro_->respostas.push_back(Resposta(TResultadoModal::Ok));  // "CLIENTE NÃO LOCALIZADO"
    t.BitBtn1->click();
    ASSERT_TRUE(t.sbAdicionaCliente->isEnabled());
    QString razao;
    cadastroRapido_ = [&](TfrmCadClientes& d) {
      EXPECT_FALSE(d.Image1->focusPolicy() & Qt::TabFocus);  // not the first control
      // The CNPJ typed on the note is already there: Enter looks it up.
      EXPECT_EQ(d.EditCnpj->text(), QString::fromLatin1(c.cnpj));
      if (!c.conhecido) roteiro_->respostas.push_back(Resposta(TResultadoModal::Ok));
      QTest::keyClick(d.EditCnpj, Qt::Key_Return);
      EXPECT_EQ(d.result(), 0);  // still open
      razao = d.EditRazaoSocial->text();
      if (!c.conhecido) {
        d.Image1->click();
        return;
      }
      d.EditIE->setText("ISENTO");
      roteiro_->respostas.push_back(Resposta(TResultadoModal::Sim));  // "Confirma Inclusão..."
      d.SpeedButton2->click();
    };
    t.sbAdicionaCliente->click();
    TConsulta q(*dados_, "select * from Clientes where cnpj=:P0");
    q.SetParametro(0, QString::fromLatin1(c.cnpj));
    q.Abrir();
    if (c.conhecido) {
      EXPECT_EQ(razao, "DISTRIBUIDORA MODELO DEMONSTRACAO LTDA");
      ASSERT_EQ(q.Quantidade(), 1);
      EXPECT_EQ(q.Texto("Cidade"), "SANTOS");
      EXPECT_EQ(q.Texto("Estado"), "SP");
      EXPECT_EQ(q.Texto("Cep"), "11060000");
      EXPECT_EQ(q.Texto("Fone"), "1332221100");
      EXPECT_EQ(q.Texto("IE"), "ISENTO");
      EXPECT_EQ(q.Inteiro("CodigoMun"), 3548500);  // Santos, from the shipped list
      EXPECT_EQ(Perguntas().join('|').toStdString(),
                "CLIENTE NÃO LOCALIZADO|Confirma Inclusão na base de dados? ");
      // On the note, as a search by its CNPJ would have put it.
      EXPECT_EQ(t.Edit14->text(), "DISTRIBUIDORA MODELO DEMONSTRACAO LTDA");
      EXPECT_EQ(t.Edit15->text(), c.cnpj);
      EXPECT_EQ(t.Edit24->text(), "SANTOS");
      EXPECT_EQ(t.Edit36->text(), "3548500");
      EXPECT_EQ(t.Edit52->text(), "2");  // ISENTO
      EXPECT_FALSE(t.sbAdicionaCliente->isEnabled());

      // The rest of the note, to the authority.
      ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
      ASSERT_NO_FATAL_FAILURE(EscolherCanetas(t));
      AdicionarEEmitir(t);
      EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
      ASSERT_NO_FATAL_FAILURE(ConferirAutorizada(c.cnpj));
      TConsulta v(*dados_, "select chaveNfe from VendaNfe where cpfCNPJ=:P0");
      v.SetParametro(0, QString::fromLatin1(c.cnpj));
      v.Abrir();
      const std::string xml =
          teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
      const std::string dest = xml.substr(std::min(xml.find("<dest>"), xml.size()));
      EXPECT_NE(dest.find("<cMun>3548500</cMun>"), std::string::npos) << dest.substr(0, 600);
    } else {
      EXPECT_TRUE(razao.isEmpty());
      EXPECT_EQ(q.Quantidade(), 0);
      EXPECT_EQ(Perguntas().join('|').toStdString(),
                "CLIENTE NÃO LOCALIZADO|Verifique se situação cadastral do cliente está ativa junto à Receita "
                "Federal");
    }
  }
}

// A fixed-asset sale ("Nota Especial") on the demonstration, once the user
// has registered the fixed-asset item and the CFOP 5.551: the note is
// authorised, its approximate taxes taken from the shipped IBPT file the
// demonstration issuer's setting names (the database's table is empty).
TEST_F(Demonstracao, VendaDeAtivoComImpostosDaTabelaIBPT) {
  TConsulta ibpt(*dados_, "select count(*) as n from ibpt");
  ibpt.Abrir();
  ASSERT_EQ(ibpt.Inteiro("n"), 0);
  Entrar();
  std::string xml;
  ASSERT_NO_FATAL_FAILURE(VenderAtivo(QStringLiteral("Normal"), xml));
  // 1000.00 at the shipped table's 14 % federal and 18 % state rates.
  EXPECT_NE(xml.find("<vTotTrib>320.00</vTotTrib>"), std::string::npos) << xml;
}

// Contingency on a fresh demonstration, as a newcomer tries it: the product
// sale's "Contigência" (São Paulo's contingency, the SVC-AN) and the
// fixed-asset sale's "Contigência-SVRS" are each sent to their contingency
// service, which the demonstration's table puts at the local authority, and
// authorised, carrying the form, the time of entry and the justification.
// The product's purchase order, typed key by key with a "/" of its own,
// reaches the item as typed, its item number apart.
TEST_F(Demonstracao, ContingenciaNasDuasTelasEPedidoDeCompra) {
  auto tag = [](const std::string& xml, const std::string& nome) {
    const auto p = xml.find("<" + nome + ">");
    if (p == std::string::npos) return std::string("<ausente>");
    const auto inicio = p + nome.size() + 2;
    return xml.substr(inicio, xml.find('<', inicio) - inicio);
  };
  TFVendaProduto& t = AbrirVenda();
  ASSERT_NO_FATAL_FAILURE(teste::EscolherCfopDeVenda(t));
  t.ComboBox3->setCurrentIndex(t.ComboBox3->findText(QString::fromUtf8("Contigência")));
  ASSERT_EQ(t.ComboBox3->currentIndex(), 1);
  t.cbConsumidorFinal->setCurrentIndex(1);
  t.Edit15->setText("52998224725");
  t.BitBtn1->click();
  ASSERT_EQ(t.Edit52->text(), "9");
  ASSERT_NO_FATAL_FAILURE(EscolherCanetas(t));
  QTest::keyClicks(t.edPedCompra, "OC-77/2024");
  QTest::keyClicks(t.edtItemPedidoCompra, "7");
  AdicionarEEmitir(t);
  EXPECT_TRUE(avisos_.isEmpty()) << avisos_.join('\n').toStdString();
  ASSERT_NO_FATAL_FAILURE(ConferirAutorizada("52998224725"));
  TConsulta v(*dados_, "select chaveNfe from VendaNfe");
  v.Abrir();
  const std::string produto =
      teste::LerArquivo((menu_->GetEnderecoXML() + v.Texto("chaveNfe").trimmed() + "-nfe.xml").toStdString());
  EXPECT_EQ(tag(produto, "tpEmis"), "6");
  EXPECT_EQ(tag(produto, "dhCont"), "2024-03-10T00:00:00-03:00");
  EXPECT_EQ(tag(produto, "xJust"), "WEB SERVICE EM MANUTENCAO");
  EXPECT_EQ(tag(produto, "xPed"), "OC-77/2024");
  EXPECT_EQ(tag(produto, "nItemPed"), "7");

  std::string ativo;
  ASSERT_NO_FATAL_FAILURE(VenderAtivo(QString::fromUtf8("Contigência-SVRS"), ativo));
  EXPECT_EQ(tag(ativo, "tpEmis"), "7");
  EXPECT_EQ(tag(ativo, "dhCont"), "2024-03-10T00:00:00-03:00");
  EXPECT_EQ(tag(ativo, "xJust"), "WEB SERVICE EM MANUTENCAO");
}

}  // namespace
}  // namespace vizu
