// The notes collection on the road of issuing: a note built, signed (checked
// by xmlsec1), validated against the official schema, saved and loaded back;
// files with several documents, authorised envelopes, other issuers' texts
// and broken texts; regeneration of signed notes; file names; printing and
// e-mail through the linked parts.
#include "webservices/component/VIZuNFeNotasFiscais.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document/NFeTestFixtures.h"
#include "document/fscNFe.h"
#include "document/fscNFeR.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/MensagensTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/ServidorSMTPTeste.h"
#include "webservices/report/VIZuDFeDANFeReport.h"
#include "webservices/mail/VIZuMail.h"
#include "webservices/component/VIZuNFe.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using teste::MensagemDe;
using teste::Pki;

// The component as the application configures it, signing with the test
// e-CNPJ and saving below the test's own folder.
class NotasFiscaisTeste : public teste::TesteComRaiz {
 protected:
  void SetUp() override {
    TesteComRaiz::SetUp();
    componente = std::make_unique<TVIZuNFe>();
    Configurar(*componente);
  }
  void TearDown() override {
    componente.reset();
    TesteComRaiz::TearDown();
  }

  void Configurar(TVIZuNFe& c) {
    TConfiguracoesNFe& conf = c.Configuracoes();
    conf.Geral().SetSSLCryptLib(cryOpenSSL);
    conf.Geral().SetSSLXmlSignLib(xsLibXml2);
    conf.Certificados().SetArquivoPFX(Pki().cnpj.pfx);
    conf.Certificados().SetSenha(teste::PKITeste::kSenha);
    conf.Arquivos().SetPathSalvar(pasta + "/salvar");
    conf.Arquivos().SetPathSchemas(teste::PastaSchemas());
    conf.WebServices().SetUF("SP");
    conf.WebServices().Ambiente = taProducao;
    // São Paulo's offset from the state table, whatever the machine's zone.
    conf.WebServices().TimeZoneConf.SetModoDeteccao(tzFSC);
    c.Relogio = [] { return EncodeDateTime(2023, 9, 16, 14, 6, 0, 0); };
  }

  // The minimal valid note of the document tests, numbered `nNF`.
  NotaFiscal& NovaNota(TVIZuNFe& c, int nNF = 123) {
    NotaFiscal& nota = *c.NotasFiscais().Add();
    teste::PreencherNFeMinima(nota.NFe());
    nota.NFe().Ide.cNF = 20230916;
    nota.NFe().Ide.nNF = nNF;
    return nota;
  }

  std::string Salvar() const { return pasta + "/salvar/"; }

  teste::TFusoDaTabela fuso;  // the shared zone is restored afterwards
  std::unique_ptr<TVIZuNFe> componente;
};

TEST_F(NotasFiscaisTeste, NotaAssinadaValidaGravadaECarregadaDeVolta) {
  NotaFiscal& nota = NovaNota(*componente);
  nota.Assinar();
  ASSERT_FALSE(nota.XMLAssinado().empty());
  EXPECT_EQ(nota.XMLOriginal(), nota.XMLAssinado());
  EXPECT_NO_THROW(nota.Validar());
  EXPECT_TRUE(nota.VerificarAssinatura()) << nota.ErroValidacao();

  teste::AssinadorMensagens externo;
  std::string saida;
  EXPECT_TRUE(externo.XmlSecAceita(nota.XMLAssinado(), "infNFe", &saida)) << saida;
  const std::string esquema = teste::ErrosDeEsquema(nota.XMLAssinado(), "nfe_v4.00.xsd");
  EXPECT_EQ(esquema, "");

  // The signature went back into the document.
  EXPECT_EQ(nota.NFe().signature.URI, "#" + nota.NFe().infNFe.ID);
  EXPECT_FALSE(nota.NFe().signature.DigestValue.empty());
  EXPECT_TRUE(nota.NFe().infNFeSupl.qrCode.empty());

  // Signing saved the signed XML under the default name; NomeArq unchanged.
  const std::string padrao = Salvar() + nota.NumID() + "-nfe.xml";
  EXPECT_EQ(nota.NomeArq(), "");
  EXPECT_EQ(teste::LerArquivo(padrao), nota.XMLAssinado());

  ASSERT_TRUE(nota.GravarXML());
  EXPECT_EQ(nota.NomeArq(), padrao);
  EXPECT_EQ(teste::LerArquivo(padrao), nota.XMLOriginal());

  TVIZuNFe leitor;
  Configurar(leitor);
  ASSERT_TRUE(leitor.NotasFiscais().LoadFromFile(padrao));
  ASSERT_EQ(leitor.NotasFiscais().Count(), 1);
  NotaFiscal& lida = *leitor.NotasFiscais().Items(0);
  EXPECT_EQ(lida.NomeArq(), padrao);
  EXPECT_EQ(lida.NumID(), nota.NumID());
  EXPECT_EQ(lida.XMLOriginal(), nota.XMLOriginal());
  EXPECT_EQ(lida.XMLAssinado(), nota.XMLOriginal());
  EXPECT_EQ(lida.NFe().Ide.nNF, 123);
  EXPECT_EQ(lida.NFe().signature.DigestValue, nota.NFe().signature.DigestValue);
  EXPECT_TRUE(lida.VerificarAssinatura()) << lida.ErroValidacao();
  EXPECT_NO_THROW(lida.Validar());
}

TEST_F(NotasFiscaisTeste, SemSalvarOuSoProcessadasAssinarNaoGravaArquivo) {
  componente->Configuracoes().Arquivos().SalvarApenasNFeProcessadas = true;
  NovaNota(*componente).Assinar();
  EXPECT_FALSE(fs::exists(Salvar()));
}

TEST_F(NotasFiscaisTeste, ArquivoComDuasNFeEUmNfeProc) {
  NotaFiscal& a = NovaNota(*componente, 1);
  NotaFiscal& b = NovaNota(*componente, 2);
  componente->NotasFiscais().Assinar();
  const std::string arquivo = pasta + "/duas.xml";
  // No declaration (read as UTF-8), a byte-order mark in front.
  teste::GravarArquivo(arquivo, "\xEF\xBB\xBF" + RetirarDeclaracaoXml(a.XMLAssinado()) + "\r\n  " +
                                    RetirarDeclaracaoXml(b.XMLAssinado()));

  TVIZuNFe leitor;
  Configurar(leitor);
  ASSERT_TRUE(leitor.NotasFiscais().LoadFromFile(arquivo));
  ASSERT_EQ(leitor.NotasFiscais().Count(), 2);
  EXPECT_EQ(leitor.NotasFiscais()[0]->NFe().Ide.nNF, 1);
  EXPECT_EQ(leitor.NotasFiscais()[1]->NFe().Ide.nNF, 2);
  EXPECT_EQ(leitor.NotasFiscais()[0]->NomeArq(), arquivo);
  EXPECT_EQ(leitor.NotasFiscais()[1]->NomeArq(), arquivo);
  EXPECT_TRUE(leitor.NotasFiscais()[1]->VerificarAssinatura()) << leitor.NotasFiscais()[1]->ErroValidacao();
  EXPECT_EQ(leitor.NotasFiscais()[0]->XMLOriginal(), a.XMLAssinado());
  EXPECT_EQ(leitor.NotasFiscais()[1]->XMLOriginal(), b.XMLAssinado());

  const std::string nfe = RetirarDeclaracaoXml(a.XMLAssinado());
  const std::string proc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
      "versao=\"4.00\">" +
      nfe +
      "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFE</verAplic><chNFe>" + a.NumID() +
      "</chNFe><dhRecbto>2023-09-16T14:07:00-03:00</dhRecbto><nProt>135230000000001</nProt><digVal>" +
      a.NFe().signature.DigestValue +
      "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>";
  leitor.NotasFiscais().Clear();
  std::istringstream fluxo(proc);
  ASSERT_TRUE(leitor.NotasFiscais().LoadFromStream(fluxo));
  ASSERT_EQ(leitor.NotasFiscais().Count(), 1);
  NotaFiscal& autorizada = *leitor.NotasFiscais()[0];
  EXPECT_EQ(autorizada.cStat(), 100);
  EXPECT_TRUE(autorizada.Confirmada());
  EXPECT_EQ(autorizada.Msg(), "Autorizado o uso da NF-e");
  EXPECT_EQ(autorizada.NFe().procNFe.nProt, "135230000000001");
  EXPECT_EQ(autorizada.NomeArq(), "");
  EXPECT_NO_THROW(autorizada.Validar());
  EXPECT_TRUE(autorizada.VerificarAssinatura()) << autorizada.ErroValidacao();

  // Signing the authorised note again (a re-send) leaves its stored
  // authorised document as it was.
  const std::string arquivoProc = pasta + "/autorizada-procNFe.xml";
  teste::GravarArquivo(arquivoProc, proc);
  leitor.NotasFiscais().Clear();
  ASSERT_TRUE(leitor.NotasFiscais().LoadFromFile(arquivoProc));
  leitor.NotasFiscais().Assinar();
  EXPECT_EQ(teste::LerArquivo(arquivoProc), proc);
}

TEST_F(NotasFiscaisTeste, OutroEmissorComPrefixosMantemTextoEAssinatura) {
  NotaFiscal& nota = NovaNota(*componente);
  nota.Assinar();
  const std::string outro = teste::ComoOutroEmissor(nota.XMLAssinado());
  ASSERT_NE(outro.find("ds:Signature"), std::string::npos);

  TVIZuNFe leitor;
  Configurar(leitor);
  ASSERT_TRUE(leitor.NotasFiscais().LoadFromString(outro));
  ASSERT_EQ(leitor.NotasFiscais().Count(), 1);
  NotaFiscal& lida = *leitor.NotasFiscais()[0];
  // Read as signed: reading XMLAssinado does not sign it again.
  EXPECT_EQ(lida.XMLAssinado(), lida.XMLOriginal());
  EXPECT_EQ(lida.NFe().Ide.nNF, 123);
  EXPECT_EQ(lida.NumID(), nota.NumID());
  EXPECT_FALSE(fs::exists(Salvar() + "lido"));
}

TEST_F(NotasFiscaisTeste, DocumentoQuebradoNaoDeixaNotaNaColecao) {
  NotaFiscal& nota = NovaNota(*componente);
  nota.Assinar();
  const std::string boa = RetirarDeclaracaoXml(nota.XMLAssinado());
  std::string quebrada = boa;
  quebrada.replace(quebrada.find("versao=\"4.00\""), 13, "");  // infNFe without its version

  TVIZuNFe leitor;
  Configurar(leitor);
  TNotasFiscais& notas = leitor.NotasFiscais();
  EXPECT_NE(MensagemDe([&] { notas.LoadFromString(boa + quebrada); }), "<sem exceção>");
  ASSERT_EQ(notas.Count(), 1);
  EXPECT_EQ(notas[0]->NFe().Ide.nNF, 123);

  // Texts without any NFe add nothing.
  EXPECT_TRUE(notas.LoadFromString("<nada/>"));
  notas.Clear();
  EXPECT_FALSE(notas.LoadFromString("<nada/>"));
  EXPECT_FALSE(notas.LoadFromString(std::string("\0\xff</NF", 7)));
  EXPECT_EQ(notas.Count(), 0);
}

TEST_F(NotasFiscaisTeste, ValidacaoQueFalhaDizONumeroEOMotivo) {
  NotaFiscal& nota = NovaNota(*componente, 77);
  nota.NFe().Emit.xNome.clear();  // required by the schema
  nota.Assinar();
  componente->Configuracoes().Geral().ExibirErroSchema = false;
  const std::string curta = MensagemDe([&] { nota.Validar(); });
  EXPECT_EQ(curta, nota.ErroValidacao());
  EXPECT_EQ(curta.rfind("Falha na validação dos dados da nota: 77\r\n", 0), 0u) << curta;
  componente->Configuracoes().Geral().ExibirErroSchema = true;
  EXPECT_EQ(MensagemDe([&] { nota.Validar(); }), nota.ErroValidacaoCompleto());
  EXPECT_NE(nota.ErroValidacaoCompleto().find("xNome"), std::string::npos) << nota.ErroValidacaoCompleto();

  nota.SetXMLAssinado("<outro/>");
  EXPECT_NE(MensagemDe([&] { nota.Validar(); }).find("NFe não encontrada no XML"), std::string::npos);
  EXPECT_FALSE(nota.VerificarAssinatura());
  EXPECT_EQ(nota.ErroValidacao(), "Falha na validação da assinatura da nota: 77\r\nNFe não encontrada no XML");

  std::string erros;
  componente->NotasFiscais().Clear();
  EXPECT_FALSE(componente->NotasFiscais().VerificarAssinatura(erros));
  EXPECT_EQ(erros, "Nenhuma NFe carregada");
}

// Just before midnight in the issuer's state, on a computer whose calendar
// already reads the next day (its clock kept in another zone): the note is
// filed under its own month, whatever the emission-date setting says, and
// a voiding (no date of its own) under the state's today. The computer's
// clock is read in the process's zone (São Paulo in the suite, UTC in its
// second run).
TEST_F(NotasFiscaisTeste, PastaDatadaPeloDocumentoPertoDaMeiaNoite) {
  const struct {
    const char* uf;
    const char* fuso;     // the state's offset in December
    TDateTime noEstado;   // the moment, as the state's clock reads it
    const char* mes;      // the folder expected
  } casos[] = {
      {"SP", "-03:00", EncodeDateTime(2026, 12, 31, 22, 30, 0, 0), "202612"},
      {"AC", "-05:00", EncodeDateTime(2026, 12, 31, 23, 50, 0, 0), "202612"},
      {"AM", "-04:00", EncodeDateTime(2027, 1, 31, 23, 15, 0, 0), "202701"},
  };
  int computadorNoMesSeguinte = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.uf);
    TVIZuNFe nfe;
    Configurar(nfe);
    TConfiguracoesNFe& conf = nfe.Configuracoes();
    conf.WebServices().SetUF(c.uf);
    conf.Arquivos().SepararPorCNPJ = true;
    conf.Arquivos().SepararPorModelo = true;
    conf.Arquivos().SetSepararPorMes(true);
    // The computer's clock: the same instant in the process's own zone.
    const TDateTime computador =
        IncMinute(c.noEstado, MinutosAteUTC(c.fuso) - MinutosAteUTC(FusoHorarioSistema()));
    nfe.Relogio = [computador] { return computador; };
    int ano = 0, mes = 0, dia = 0;
    DecodeDate(computador, ano, mes, dia);
    if (InteiroComZeros(ano, 4) + InteiroComZeros(mes, 2) != c.mes) ++computadorNoMesSeguinte;

    NotaFiscal& nota = NovaNota(nfe);
    nota.NFe().Ide.dEmi = c.noEstado;
    nota.GerarXML();
    const std::string pasta = Salvar() + "11222333000181/NFe/" + c.mes + "/";
    for (const bool pelaEmissao : {false, true}) {
      conf.Arquivos().EmissaoPathNFe = pelaEmissao;
      EXPECT_EQ(nota.CalcularNomeArquivoCompleto(), pasta + nota.NumID() + "-nfe.xml") << pelaEmissao;
    }
    EXPECT_EQ(conf.Arquivos().GetPathInu("11222333000181"), Salvar() + "11222333000181/NFe/" + c.mes);
  }
  // In whatever zone the process runs, some case's computer is a month on.
  EXPECT_GT(computadorNoMesSeguinte, 0);
}

TEST_F(NotasFiscaisTeste, NomesDeArquivo) {
  NotaFiscal& nota = NovaNota(*componente);
  EXPECT_EQ(MensagemDe([&] { nota.CalcularNomeArquivoCompleto(); }), "ID Inválido. Impossível Salvar XML");
  nota.GerarXML();
  const std::string nome = nota.NumID() + "-nfe.xml";
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto("/a/b.xml", "/c"), "/a/b.xml");
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto("b.xml", "/c"), "/c/b.xml");
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto(), Salvar() + nome);
  EXPECT_TRUE(fs::is_directory(Salvar()));
  // The application's folders: issuer, model, and the current month.
  TArquivosConfNFe& conf = componente->Configuracoes().Arquivos();
  conf.SepararPorCNPJ = true;
  conf.SepararPorModelo = true;
  conf.SetSepararPorMes(true);
  // The month is the note's own (issued in September), not the clock's.
  componente->Relogio = [] { return EncodeDateTime(2024, 2, 1, 9, 0, 0, 0); };
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto(), Salvar() + "11222333000181/NFe/202309/" + nome);
  conf.EmissaoPathNFe = true;
  EXPECT_EQ(nota.CalcularNomeArquivoCompleto(), Salvar() + "11222333000181/NFe/202309/" + nome);
  EXPECT_TRUE(fs::is_directory(Salvar() + "11222333000181/NFe/202309"));
  EXPECT_FALSE(fs::exists(Salvar() + "11222333000181/NFe/202402"));

  // Generating again keeps the name; a new number moves it to the new key.
  nota.SetNomeArq(pasta + "/outra/x.xml");
  nota.GerarXML();
  EXPECT_EQ(nota.NomeArq(), pasta + "/outra/x.xml");
  nota.NFe().Ide.nNF = 124;
  nota.GerarXML();
  EXPECT_EQ(nota.NomeArq(), pasta + "/outra/" + nota.NumID() + "-nfe.xml");

  // Saving over a file replaces it whole and leaves nothing beside it.
  ASSERT_TRUE(nota.GravarXML("", pasta + "/outra"));
  ASSERT_TRUE(nota.GravarXML("", pasta + "/outra"));
  EXPECT_EQ(teste::LerArquivo(nota.NomeArq()), nota.XMLOriginal());
  int arquivos = 0;
  for (const auto& e : fs::directory_iterator(pasta + "/outra")) arquivos += e.is_regular_file();
  EXPECT_EQ(arquivos, 1);
}

// Saving writes a new file beside the old one and puts it in place whole:
// a write that fails half-way leaves the good file as it was.
TEST_F(NotasFiscaisTeste, GravacaoQueFalhaNoMeioDeixaOArquivoAnterior) {
  NotaFiscal& nota = NovaNota(*componente);
  nota.Assinar();
  ASSERT_TRUE(nota.GravarXML());
  const std::string anterior = teste::LerArquivo(nota.NomeArq());
  nota.NFe().InfAdic.infCpl = std::string(4000, 'X');
  nota.GerarXML();

  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
  rlimit limite = antes;
  limite.rlim_cur = anterior.size() + 100;  // the new text does not fit
  auto sinalAnterior = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
  const std::string erro = MensagemDe([&] { nota.GravarXML(); });
  ::setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, sinalAnterior);

  EXPECT_EQ(erro.rfind("Erro ao salvar.", 0), 0u) << erro;
  EXPECT_EQ(teste::LerArquivo(nota.NomeArq()), anterior);
  int arquivos = 0;
  for (const auto& e : fs::directory_iterator(Salvar())) arquivos += e.is_regular_file();
  EXPECT_EQ(arquivos, 1);
}

TEST_F(NotasFiscaisTeste, GravarTXTDaColecao) {
  TNotasFiscais& notas = componente->NotasFiscais();
  EXPECT_FALSE(notas.GravarTXT(pasta + "/n.txt"));
  EXPECT_FALSE(fs::exists(pasta + "/n.txt"));
  NovaNota(*componente, 1);
  NovaNota(*componente, 2);
  ASSERT_TRUE(notas.GravarTXT(pasta + "/n.txt"));
  const std::string txt = teste::LerArquivo(pasta + "/n.txt");
  EXPECT_EQ(txt.rfind("NOTA FISCAL|2\r\n", 0), 0u) << txt.substr(0, 80);
  EXPECT_EQ(txt.find("<?xml"), std::string::npos);
}

// Regenerating a signed note writes its signature back only while it
// still matches: a loaded authorised note is never saved with a broken one.
TEST_F(NotasFiscaisTeste, RegerarNotaLidaSoMantemAssinaturaQueConfere) {
  NotaFiscal& nota = NovaNota(*componente);
  nota.Assinar();
  ASSERT_TRUE(nota.GravarXML());
  teste::AssinadorMensagens externo;

  TVIZuNFe leitor;
  Configurar(leitor);
  leitor.Configuracoes().Arquivos().Salvar = false;
  ASSERT_TRUE(leitor.NotasFiscais().LoadFromFile(nota.NomeArq(), true));
  NotaFiscal& lida = *leitor.NotasFiscais()[0];
  std::string saida;
  EXPECT_EQ(lida.XMLAssinado(), lida.XMLOriginal());
  EXPECT_TRUE(externo.XmlSecAceita(lida.XMLOriginal(), "infNFe", &saida)) << saida;
  lida.GerarTXT();
  EXPECT_TRUE(externo.XmlSecAceita(lida.XMLOriginal(), "infNFe", &saida)) << saida;

  lida.NFe().Ide.natOp = "OUTRA OPERACAO";
  lida.GerarXML();
  EXPECT_EQ(lida.XMLOriginal().find("Signature"), std::string::npos);
  EXPECT_TRUE(lida.NFe().signature.DigestValue.empty());
  ASSERT_TRUE(lida.GravarXML("", pasta + "/regerada"));
  EXPECT_EQ(teste::LerArquivo(lida.NomeArq()).find("Signature"), std::string::npos);
  EXPECT_NE(teste::LerArquivo(lida.NomeArq()).find("OUTRA OPERACAO"), std::string::npos);

  // Signed again, it carries one signature that holds.
  lida.Assinar();
  EXPECT_EQ(teste::ContarElementos(lida.XMLAssinado(), "Signature"), 1);
  EXPECT_TRUE(externo.XmlSecAceita(lida.XMLAssinado(), "infNFe", &saida)) << saida;
}

TEST_F(NotasFiscaisTeste, AssinarDeNovoDepoisDeMudarANota) {
  NotaFiscal& nota = NovaNota(*componente);
  nota.Assinar();
  nota.Assinar();
  teste::AssinadorMensagens externo;
  std::string saida;
  EXPECT_EQ(teste::ContarElementos(nota.XMLAssinado(), "Signature"), 1);
  EXPECT_TRUE(externo.XmlSecAceita(nota.XMLAssinado(), "infNFe", &saida)) << saida;
  nota.NFe().Ide.nNF = 124;
  nota.Assinar();
  EXPECT_EQ(teste::ContarElementos(nota.XMLAssinado(), "Signature"), 1);
  EXPECT_NE(nota.XMLAssinado().find("<nNF>124</nNF>"), std::string::npos);
  EXPECT_TRUE(externo.XmlSecAceita(nota.XMLAssinado(), "infNFe", &saida)) << saida;
}

TEST_F(NotasFiscaisTeste, NFCeAssinadaLevaQRCodeEConsultaPelaVersao) {
  const std::string tabela =
      "[NFCe_SP_P]\nURL-QRCode=https://sp.teste/qr0\nURL-QRCode_2.00=https://sp.teste/qr2?p=\n"
      "URL-ConsultaNFCe=https://sp.teste/consulta0\nURL-ConsultaNFCe_2.00=https://sp.teste/consulta2\n";
  TConfiguracoesNFe& conf = componente->Configuracoes();
  conf.WebServices().SetParams(DividirTexto(U'\n', tabela));
  conf.Geral().SetModeloDF(moNFCe);
  conf.Geral().SetIdCSC("1");
  conf.Geral().SetCSC("CSC-TESTE-0123456789");
  teste::AssinadorMensagens externo;

  for (const double versao : {4.00, 3.10}) {
    NotaFiscal& nota = *componente->NotasFiscais().Add();
    teste::PreencherNFeMinima(nota.NFe(), versao);
    nota.NFe().Ide.modelo = 65;
    nota.NFe().Ide.tpImp = tiNFCe;
    nota.Assinar();
    const TinfNFeSupl& supl = nota.NFe().infNFeSupl;
    EXPECT_EQ(supl.qrCode.rfind("https://sp.teste/qr", 0), 0u) << versao << " " << supl.qrCode;
    if (versao >= 4) {
      EXPECT_EQ(supl.urlChave, "https://sp.teste/consulta2") << versao;
    } else {
      EXPECT_EQ(supl.urlChave, "") << versao;
    }
    EXPECT_NE(nota.XMLAssinado().find("<qrCode>"), std::string::npos) << versao;
    std::string saida;
    EXPECT_TRUE(externo.XmlSecAceita(nota.XMLAssinado(), "infNFe", &saida)) << versao << saida;
  }
}

// A report engine that records what it was asked to print.
class DANFETeste : public TVIZuDFeDANFeReport {
 public:
  using TVIZuDFeDANFeReport::TVIZuDFeDANFeReport;
  std::string NomeClasse() const override { return "DANFETeste"; }
  void ImprimirDANFE(const TNFe* ANFe) override {
    impressas.push_back(ANFe);
    canceladaAoImprimir = Cancelada;
    if (falhar) throw EVIZuNFeException("falhou");
  }
  void ImprimirDANFEPDF(const TNFe* ANFe) override {
    impressas.push_back(ANFe);
    teste::GravarArquivo(pdf, "%PDF-nota");
    SetArquivoPDF(pdf);
  }
  std::string pdf = "/nenhum/nota.pdf";
  std::vector<const TNFe*> impressas;
  bool canceladaAoImprimir = false;
  bool falhar = false;
};

TEST_F(NotasFiscaisTeste, ImpressaoPeloDANFEAssociado) {
  TNotasFiscais& notas = componente->NotasFiscais();
  NotaFiscal& nota = NovaNota(*componente);
  EXPECT_EQ(MensagemDe([&] { notas.Imprimir(); }), "Componente DANFE não associado.");
  EXPECT_EQ(MensagemDe([&] { nota.Imprimir(); }), "Componente DANFe não associado.");
  EXPECT_EQ(MensagemDe([&] { componente->ImprimirEvento(); }), "Componente DANFE não associado.");
  EXPECT_EQ(MensagemDe([&] { nota.EnviarEmail("a@b.c", "x"); }), "Componente VIZuMail não associado");

  DANFETeste danfe;
  danfe.SetTipoDANFE(tiPaisagem);
  componente->SetDANFE(&danfe);
  EXPECT_EQ(danfe.VIZuNFe(), componente.get());
  EXPECT_EQ(notas.Add()->NFe().Ide.tpImp, tiPaisagem);  // a new note takes the DANFE's layout

  nota.Imprimir();
  notas.Imprimir();
  ASSERT_EQ(danfe.impressas.size(), 2u);
  EXPECT_EQ(danfe.impressas[0], &nota.NFe());
  EXPECT_EQ(danfe.impressas[1], nullptr);

  danfe.falhar = true;
  EXPECT_EQ(MensagemDe([&] { notas.ImprimirCancelado(); }), "falhou");
  EXPECT_TRUE(danfe.canceladaAoImprimir);
  EXPECT_FALSE(danfe.Cancelada);
  EXPECT_EQ(MensagemDe([&] { notas.ImprimirResumido(); }),
            "ImprimirDANFEResumido não implementado em: DANFETeste");
  EXPECT_EQ(MensagemDe([&] { componente->ImprimirInutilizacaoPDF(); }),
            "ImprimirINUTILIZACAOPDF não implementado em: DANFETeste");
}

TEST_F(NotasFiscaisTeste, EmailComOXMLEODANFEDaNota) {
  NotaFiscal& nota = NovaNota(*componente);
  nota.Assinar();
  DANFETeste danfe;
  danfe.pdf = pasta + "/nota.pdf";
  componente->SetDANFE(&danfe);

  teste::ServidorSMTPTeste srv(teste::ModoSMTP::Plain);
  TVIZuMail mail;
  teste::ApontarParaServidor(mail, srv);
  componente->SetMAIL(&mail);
  const std::string anexo = pasta + "/boleto.txt";
  teste::GravarArquivo(anexo, "BOLETO");
  const ListaDeTextos mensagem{"Segue a nota."}, anexos{anexo};
  nota.EnviarEmail("cliente@destino.com.br", "Nota fiscal", &mensagem, true, nullptr, &anexos);
  nota.EnviarEmail("cliente@destino.com.br", "Sem PDF", &mensagem, false);

  ASSERT_EQ(danfe.impressas.size(), 1u);
  EXPECT_EQ(danfe.impressas[0], &nota.NFe());
  const auto msgs = srv.Mensagens();
  ASSERT_EQ(msgs.size(), 2u);
  const auto partes = teste::EstruturaMime(msgs[0])["partes"];
  ASSERT_EQ(partes.size(), 5u) << partes.dump(1);
  EXPECT_EQ(partes[2]["arquivo"], nota.NumID() + "-nfe.xml");
  EXPECT_EQ(partes[2]["hex"], MinusculasASCII(BytesParaHex(nota.XMLOriginal())));
  EXPECT_EQ(partes[3]["arquivo"], "boleto.txt");
  EXPECT_EQ(partes[4]["arquivo"], "nota.pdf");
  EXPECT_EQ(teste::EstruturaMime(msgs[1])["partes"].size(), 3u);
  EXPECT_EQ(componente->Status(), stIdle);
}

// Two components with different manual offsets, each writing its notes on
// its own thread: every note carries its own component's offset, whatever
// the other thread sets meanwhile.
TEST_F(NotasFiscaisTeste, ComponentesEmThreadsEscrevemCadaUmSeuFuso) {
  struct Escritor {
    std::string fuso;
    std::unique_ptr<TVIZuNFe> componente = std::make_unique<TVIZuNFe>();
    std::vector<std::string> dhEmi;
  };
  Escritor escritores[2];
  escritores[0].fuso = "-03:00";
  escritores[1].fuso = "-05:00";
  for (Escritor& e : escritores) {
    Configurar(*e.componente);
    TTimeZoneConf& conf = e.componente->Configuracoes().WebServices().TimeZoneConf;
    conf.SetModoDeteccao(tzManual);
    conf.SetTimeZoneStr(e.fuso);
  }
  constexpr int kNotas = 200;
  auto escrever = [this](Escritor* e) {
    for (int n = 1; n <= kNotas; ++n) {
      NotaFiscal& nota = NovaNota(*e->componente, n);
      e->dhEmi.push_back(teste::Elemento(nota.GerarXML(), "dhEmi"));
      e->componente->NotasFiscais().Clear();
    }
  };
  std::thread a(escrever, &escritores[0]);
  std::thread b(escrever, &escritores[1]);
  a.join();
  b.join();
  for (const Escritor& e : escritores) {
    SCOPED_TRACE(e.fuso);
    ASSERT_EQ(e.dhEmi.size(), static_cast<std::size_t>(kNotas));
    int outros = 0;
    for (const std::string& dh : e.dhEmi)
      if (dh != "<dhEmi>2023-09-16T14:05:09" + e.fuso + "</dhEmi>") ++outros;
    EXPECT_EQ(outros, 0) << e.dhEmi.front();
  }
}

// A note of a newer layout is read without the groups the document does not
// hold, and the note says which.
TEST_F(NotasFiscaisTeste, LeituraDizOQueANotaNaoGuarda) {
  NotaFiscal& nota = NovaNota(*componente);
  std::string xml = nota.GerarXML();
  const std::size_t k = xml.find("</imposto>");
  ASSERT_NE(k, std::string::npos);
  xml.insert(k, "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib></IBSCBS>");

  ASSERT_TRUE(componente->NotasFiscais().LoadFromString(xml, true));
  NotaFiscal& lida = *componente->NotasFiscais().Items(1);
  EXPECT_EQ(lida.AlertasLeitura(),
            std::string(MsgElementoNaoLido) + "/NFe/infNFe/det[1]/imposto/IBSCBS\r\n");
  EXPECT_EQ(lida.XMLOriginal().find("IBSCBS"), std::string::npos);
  EXPECT_EQ(nota.AlertasLeitura(), "");
}

}  // namespace
}  // namespace vizu
