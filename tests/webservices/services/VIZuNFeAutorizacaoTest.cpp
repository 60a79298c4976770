// The road of a note to the authority, end to end against the local tax
// authority over HTTPS: asynchronous send with receipt polling (waits on the
// injected sleeper), synchronous and zipped sends giving the same authorised
// document (checked by xmllint against procNFe and by xmlsec1), the outcomes
// per note status, a rejected batch, the batch limits, digests, replies as
// other servers write them, and what a dropped connection leaves behind.
#include "webservices/services/VIZuNFeAutorizacao.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "document/NFeTestFixtures.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/TransporteTeste.h"
#include "webservices/report/VIZuDFeDANFeReport.h"
#include "webservices/security/VIZuDFeSSL.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/services/VIZuNFeConsulta.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;
using autoridade::TFalha;
using autoridade::TModoAutorizacao;
using autoridade::TRoteiro;
using autoridade::TServico;
using teste::Executar;
using teste::LerArquivo;
using teste::MensagemDe;
using teste::Pki;

const std::string kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// xmllint's verdict on a file against one of the official schemas.
std::string ErrosNoSchema(const std::string& arquivo, const std::string& schema) {
  std::string saida;
  const int r = Executar("xmllint --noout --schema '" + teste::PastaSchemas() + "/" + schema + "' '" + arquivo + "'",
                         &saida);
  return r == 0 ? "" : saida;
}

// xmlsec1's verdict on the signature under `xpath`, trusting only the test
// CA.
std::string ErrosDeAssinatura(const std::string& arquivo, const std::string& infElement, const std::string& xpath) {
  std::string saida;
  const int r = Executar("xmlsec1 --verify --trusted-pem '" + Pki().caPem + "' --id-attr:Id " + infElement +
                             " --node-xpath \"" + xpath + "\" '" + arquivo + "'",
                         &saida);
  return r == 0 ? "" : saida;
}

// A local authority and an NF-e component set up as the application sends:
// homologation in SP, the test e-CNPJ, first receipt query after 5000 ms,
// then up to 10 more 3000 ms apart; the waits are recorded, not slept.
class Autorizacao : public teste::TesteComRaiz {
 protected:
  void SetUp() override {
    TesteComRaiz::SetUp();
    IniciarAutoridade(teste::ConfiguracaoAutoridade(), "[NFe_SP_H]\nUsar=NFe_SVRS_H\n[NFe_SVRS_H]\n");
  }
  // The authority, its table (after `cabecalho`) and a component that uses it.
  void IniciarAutoridade(autoridade::TConfiguracao c, const std::string& cabecalho) {
    sefaz = std::make_unique<autoridade::TAutoridadeLocal>(std::move(c));
    sefaz->Iniciar();
    tabela = cabecalho;
    for (const char* s : {"NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo"}) {
      tabela += std::string(s) + "_4.00=" + sefaz->URL(std::string("/ws/") + s) + "\n";
    }
    sefaz->CarregarTabela(tabela);
    nfe = NovoComponente(pasta);
  }
  void TearDown() override {
    nfe.reset();
    sefaz.reset();
    TesteComRaiz::TearDown();
  }

  std::unique_ptr<TVIZuNFe> NovoComponente(const std::string& raiz) {
    auto c = std::make_unique<TVIZuNFe>();
    auto& conf = c->Configuracoes();
    conf.WebServices().SetParams(DividirTexto(U'\n', tabela));
    conf.WebServices().SetUF("SP");
    conf.WebServices().Ambiente = taHomologacao;
    conf.WebServices().AguardarConsultaRet = 5000;
    conf.WebServices().SetTentativas(10);
    conf.WebServices().SetIntervaloTentativas(3000);
    conf.Geral().SetSSLCryptLib(cryOpenSSL);
    conf.Geral().SetSSLHttpLib(httpOpenSSL);
    conf.Geral().SetSSLXmlSignLib(xsLibXml2);
    conf.Certificados().SetArquivoPFX(Pki().cnpj.pfx);
    conf.Certificados().SetSenha(teste::PKITeste::kSenha);
    conf.Arquivos().SetPathSalvar(raiz + "/salvar");
    conf.Geral().Salvar = true;
    conf.WebServices().Salvar = true;
    c->SSL().CAFile = Pki().caPem;
    c->Relogio = [] { return EncodeDateTime(2024, 3, 10, 12, 0, 0, 0); };
    c->Dormir = [this](std::chrono::milliseconds t) {
      esperas.push_back(static_cast<int>(t.count()));
      dormidoMs += t.count();
    };
    return c;
  }

  // A minimal valid note in homologation, numbered `numero`, issued at the
  // clock's time (the authority rejects a note issued long before: 228).
  static NotaFiscal& NovaNota(TVIZuNFe& componente, int numero) {
    NotaFiscal& nota = *componente.NotasFiscais().Add();
    teste::PreencherNFeMinima(nota.NFe());
    nota.NFe().Ide.dEmi = EncodeDateTime(2024, 3, 10, 12, 0, 0, 0);
    nota.NFe().Ide.tpAmb = taHomologacao;
    nota.NFe().Ide.nNF = numero;
    nota.NFe().Ide.cNF = 10000000 + numero;
    return nota;
  }
  NotaFiscal& NovaNota(int numero = 123) { return NovaNota(*nfe, numero); }

  std::vector<TServico> Servicos() const {
    std::vector<TServico> r;
    for (const auto& reg : sefaz->Registros()) r.push_back(reg.Servico);
    return r;
  }

  std::string tabela;
  std::unique_ptr<autoridade::TAutoridadeLocal> sefaz;
  std::unique_ptr<TVIZuNFe> nfe;
  // An authority that enforces the receipt's tMed (656 for an early query)
  // on a clock that the component's sleeps move forward.
  void AutoridadeQueExigeTMed(int tMed) {
    autoridade::TConfiguracao c = teste::ConfiguracaoAutoridade();
    c.TMed = tMed;
    c.ExigirTMed = true;
    c.Relogio = [this] { return static_cast<std::time_t>(1710082800 + dormidoMs.load() / 1000); };
    IniciarAutoridade(std::move(c), "[NFe_SP_H]\n");
  }

  // A fresh start: the receipt query answered cStat `vezes` times (0:
  // always), no wait recorded yet.
  void ReciboRespondido(int cStat, int vezes) {
    sefaz->LimparRoteiros();
    esperas.clear();
    TRoteiro resposta;
    resposta.cStat = cStat;
    resposta.Repeticoes = vezes;
    sefaz->Roteirizar(TServico::RetAutorizacao, resposta);
  }

  std::vector<int> esperas;
  std::atomic<long long> dormidoMs{0};
  teste::TFusoDaTabela fuso;
};

TEST_F(Autorizacao, AssincronoRecebidoEmProcessamentoEAutorizado) {
  TRoteiro lento;
  lento.EmProcessamento = 2;
  sefaz->Roteirizar(TServico::Autorizacao, lento);
  NotaFiscal& nota = NovaNota();

  ASSERT_TRUE(nfe->Enviar("12", false, false, false));

  // 103, then 105, 105 and 104: the first query after 5 s, the others 3 s
  // apart.
  EXPECT_EQ(Servicos(), (std::vector<TServico>{TServico::Autorizacao, TServico::RetAutorizacao,
                                               TServico::RetAutorizacao, TServico::RetAutorizacao}));
  EXPECT_EQ(esperas, (std::vector<int>{5000, 3000, 3000}));
  for (const auto& reg : sefaz->Registros()) {
    EXPECT_TRUE(reg.SchemaValido) << reg.ErroSchema;
    EXPECT_EQ(reg.VersaoSoap, 12);
  }
  // The batch: no declaration, no SOAP header from layout 4.00 on.
  const TNFeRecepcao& envio = nfe->WebServices().Enviar();
  EXPECT_TRUE(ComecaCom(envio.DadosMsg(), "<enviNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><idLote>12</idLote>"
                                          "<indSinc>0</indSinc><NFe xmlns=\"" + kNsNFe + "\"><infNFe"));
  EXPECT_TRUE(TerminaCom(envio.DadosMsg(), "</Signature></NFe></enviNFe>"));
  EXPECT_EQ(envio.EnvelopeSoap().find("Header"), std::string::npos);
  const auto pedido = sefaz->Registros().front();
  ASSERT_EQ(pedido.Assinaturas.size(), 1u);
  EXPECT_TRUE(pedido.Assinaturas[0].Valida) << pedido.Assinaturas[0].Mensagem;
  EXPECT_NE(pedido.Mensagem.find("<idLote>12</idLote><indSinc>0</indSinc><NFe"), std::string::npos);
  EXPECT_EQ(pedido.Cabecalho("SOAPAction"), "\"" + kNsNFe + "/wsdl/NFeAutorizacao4/nfeAutorizacaoLote\"");

  // The note holds its protocol and became its authorised document.
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(nota.cStat(), 100);
  const TProcNFe& proc = nota.NFe().procNFe;
  EXPECT_EQ(proc.nProt.size(), 15u);
  EXPECT_EQ(proc.chNFe, nota.NumID());
  EXPECT_EQ(proc.digVal, nota.NFe().signature.DigestValue);
  TNFeRetRecepcao& retorno = nfe->WebServices().Retorno();
  EXPECT_EQ(retorno.Protocolo(), proc.nProt);
  EXPECT_EQ(retorno.ChaveNFe(), nota.NumID());
  EXPECT_EQ(retorno.cStat(), 100);
  EXPECT_EQ(nfe->Status(), stIdle);
  EXPECT_TRUE(ComecaCom(nota.XMLOriginal(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc"));

  // Saved under the computed name; the official schema and xmlsec1 accept
  // it, the note's signature and the authority's.
  const std::string arquivo = nota.CalcularNomeArquivoCompleto("", "");
  EXPECT_TRUE(TerminaCom(arquivo, nota.NumID() + "-nfe.xml"));
  ASSERT_TRUE(fs::exists(arquivo));
  EXPECT_EQ(LerArquivo(arquivo), nota.XMLOriginal());
  EXPECT_EQ(ErrosNoSchema(arquivo, "procNFe_v4.00.xsd"), "");
  EXPECT_EQ(ErrosDeAssinatura(arquivo, "infNFe", "//*[local-name()='NFe']/*[local-name()='Signature']"), "");
  EXPECT_EQ(ErrosDeAssinatura(arquivo, "infProt", "//*[local-name()='protNFe']/*[local-name()='Signature']"), "");

  // Request and reply files of the send and of the (last) receipt query.
  const std::string rec = nfe->WebServices().Enviar().Recibo();
  EXPECT_EQ(rec.size(), 15u);
  for (const char* f : {"12-env-lot.xml", "12-env-lot-soap.xml", "12-rec.xml", "12-rec-soap.xml"})
    EXPECT_TRUE(fs::exists(pasta + "/salvar/" + f)) << f;
  for (const char* f : {"-ped-rec.xml", "-ped-rec-soap.xml", "-pro-rec.xml", "-pro-rec-soap.xml"})
    EXPECT_TRUE(fs::exists(pasta + "/salvar/" + rec + f)) << f;
}

// The same note sent by each form to a fresh authority: the same file.
TEST_F(Autorizacao, SincronoEZipadoDaoOMesmoDocumento) {
  struct Forma {
    bool sincrono;
    bool zipado;
  };
  std::vector<std::string> documentos;
  for (const Forma f : {Forma{false, false}, Forma{true, false}, Forma{false, true}, Forma{true, true}}) {
    SCOPED_TRACE(std::to_string(f.sincrono) + std::to_string(f.zipado));
    sefaz = std::make_unique<autoridade::TAutoridadeLocal>(teste::ConfiguracaoAutoridade());
    sefaz->Iniciar();
    tabela = "[NFe_SP_H]\nNfeAutorizacao_4.00=" + sefaz->URL("/ws/NfeAutorizacao") +
             "\nNfeRetAutorizacao_4.00=" + sefaz->URL("/ws/NfeRetAutorizacao") + "\n";
    sefaz->CarregarTabela(tabela);
    const std::string raiz = pasta + "/forma" + std::to_string(documentos.size());
    auto c = NovoComponente(raiz);
    NotaFiscal& nota = NovaNota(*c, 7);
    esperas.clear();
    ASSERT_TRUE(c->Enviar(std::int64_t{99}, false, f.sincrono, f.zipado));
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(Servicos().size(), f.sincrono ? 1u : 2u);
    EXPECT_EQ(esperas.size(), f.sincrono ? 0u : 1u);

    const auto pedido = sefaz->Registros().front();
    EXPECT_EQ(pedido.Zipado, f.zipado);
    EXPECT_TRUE(pedido.SchemaValido) << pedido.ErroSchema;
    EXPECT_EQ(TerminaCom(pedido.Cabecalho("SOAPAction"), "nfeAutorizacaoLoteZIP\""), f.zipado);
    EXPECT_NE(pedido.Mensagem.find(std::string("<indSinc>") + (f.sincrono ? "1" : "0")), std::string::npos);

    const std::string arquivo = nota.CalcularNomeArquivoCompleto("", "");
    EXPECT_EQ(ErrosNoSchema(arquivo, "procNFe_v4.00.xsd"), "");
    documentos.push_back(LerArquivo(arquivo));
    // The synchronous reply's files carry the batch number.
    if (f.sincrono) {
      EXPECT_TRUE(fs::exists(raiz + "/salvar/99-pro-lot.xml"));
    }
  }
  for (std::size_t i = 1; i < documentos.size(); ++i) EXPECT_EQ(documentos[i], documentos[0]) << i;
}

TEST(CompactacaoGzip, CabecalhoDoRfc1952EConteudo) {
  const std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><enviNFe>Ação</enviNFe>";
  const std::string gz = CompactarGzip(texto);
  // Magic, deflate, no flags, time 0, extra flags 0, system 255.
  ASSERT_GE(gz.size(), 18u);
  EXPECT_EQ(gz.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
  const std::string pastaTmp = teste::PastaTemporaria();
  teste::GravarArquivo(pastaTmp + "/lote.gz", gz);
  std::string saida;
  ASSERT_EQ(Executar("gzip -dc '" + pastaTmp + "/lote.gz'", &saida), 0) << saida;
  EXPECT_EQ(saida, texto);
  fs::remove_all(pastaTmp);
}

TEST_F(Autorizacao, DesfechosPorNota) {
  struct Caso {
    int cStat;
    bool confirmada;
  };
  for (const Caso c : {Caso{110, true}, Caso{204, false}, Caso{539, false}}) {
    SCOPED_TRACE(c.cStat);
    nfe->NotasFiscais().Clear();
    TRoteiro roteiro;
    roteiro.cStatItens = {c.cStat};
    sefaz->Roteirizar(TServico::Autorizacao, roteiro);
    NotaFiscal& nota = NovaNota(200 + c.cStat);
    const std::string erro = MensagemDe([&] { nfe->Enviar("5", false, false, false); });
    EXPECT_EQ(nota.cStat(), c.cStat);
    EXPECT_FALSE(nota.Msg().empty());
    EXPECT_EQ(nota.Confirmada(), c.confirmada);
    const std::string arquivo = nota.CalcularNomeArquivoCompleto("", "");
    if (c.confirmada) {
      // A denial is recorded with its authorised document.
      EXPECT_EQ(erro, "<sem exceção>");
      EXPECT_EQ(nota.NFe().procNFe.nProt.size(), 15u);
      EXPECT_NE(LerArquivo(arquivo).find("<cStat>110</cStat>"), std::string::npos);
      EXPECT_EQ(ErrosNoSchema(arquivo, "procNFe_v4.00.xsd"), "");
    } else {
      EXPECT_EQ(erro, "Nota(s) não confirmadas:\r\n" + std::to_string(200 + c.cStat) + "->" +
                          std::to_string(c.cStat) + "-" + nota.Msg() + "\r\n");
      EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
      EXPECT_EQ(LerArquivo(arquivo).find("<nfeProc"), std::string::npos);
    }
  }
}

// An authorised note built and signed again under the same key (another
// text, so another digest) and sent again, with the library's saving
// defaults: the authority answers 204, and the authorised document saved
// for the key stays byte for byte, through the signing, the answer and an
// explicit save of the bare note. The protocol query of that document then
// settles the note as authorised.
TEST_F(Autorizacao, ReenvioDeChaveAutorizadaGuardaONfeProc) {
  ASSERT_TRUE(nfe->Configuracoes().Arquivos().Salvar);
  ASSERT_FALSE(nfe->Configuracoes().Arquivos().SalvarApenasNFeProcessadas);
  NotaFiscal& primeira = NovaNota(310);
  ASSERT_TRUE(nfe->Enviar("31", false, false, false));
  ASSERT_EQ(primeira.cStat(), 100);
  const std::string chave = primeira.NumID();
  const std::string protocolo = primeira.NFe().procNFe.nProt;
  const std::string digest = primeira.NFe().signature.DigestValue;
  const std::string arquivo = primeira.CalcularNomeArquivoCompleto("", "");
  const std::string prova = LerArquivo(arquivo);
  ASSERT_NE(prova.find("<nfeProc"), std::string::npos);

  nfe->NotasFiscais().Clear();
  NotaFiscal& outra = NovaNota(310);
  outra.NFe().InfAdic.infCpl = "Enviada de novo";
  const std::string erro = MensagemDe([&] { nfe->Enviar("32", false, false, false); });
  ASSERT_EQ(outra.NumID(), chave);
  EXPECT_NE(outra.NFe().signature.DigestValue, digest);
  EXPECT_EQ(outra.cStat(), 204) << erro;
  EXPECT_EQ(LerArquivo(arquivo), prova);
  EXPECT_TRUE(outra.GravarXML());
  EXPECT_EQ(LerArquivo(arquivo), prova);

  // The note settled as the resend settles a 204: by the protocol query of
  // the saved document.
  nfe->NotasFiscais().Clear();
  nfe->NotasFiscais().LoadFromFile(arquivo);
  ASSERT_TRUE(nfe->Consultar());
  const TNFeConsulta& consulta = nfe->WebServices().Consulta();
  EXPECT_EQ(consulta.cStat(), 100);
  EXPECT_EQ(consulta.Protocolo(), protocolo);
  EXPECT_EQ(nfe->NotasFiscais().Items(0)->NFe().procNFe.nProt, protocolo);
  // Filed again with the protocol as the query carried it: the same
  // authorised note, the same protocol.
  const std::string depois = LerArquivo(arquivo);
  EXPECT_NE(depois.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
  EXPECT_NE(depois.find("<DigestValue>" + digest + "</DigestValue>"), std::string::npos);
  EXPECT_EQ(depois.find("Enviada de novo"), std::string::npos);
  EXPECT_EQ(ErrosNoSchema(arquivo, "procNFe_v4.00.xsd"), "");
}

// A DANFE that records the notes it was asked to print.
class DANFEContador : public TVIZuDFeDANFeReport {
 public:
  void ImprimirDANFE(const TNFe* ANFe) override { impressas.push_back(ANFe ? ANFe->Ide.nNF : 0); }
  std::vector<int> impressas;
};

// A batch with one note authorised and one rejected: true, and only the
// authorised note is printed.
TEST_F(Autorizacao, ImprimeSoAsConfirmadas) {
  DANFEContador danfe;
  nfe->SetDANFE(&danfe);
  TRoteiro roteiro;
  roteiro.cStatItens = {100, 539};
  sefaz->Roteirizar(TServico::Autorizacao, roteiro);
  NotaFiscal& autorizada = NovaNota(1);
  NotaFiscal& rejeitada = NovaNota(2);
  ASSERT_TRUE(nfe->Enviar("6", true, false, false));
  EXPECT_TRUE(autorizada.Confirmada());
  EXPECT_EQ(rejeitada.cStat(), 539);
  EXPECT_EQ(danfe.impressas, std::vector<int>{1});
  EXPECT_EQ(nfe->WebServices().Retorno().Msg(),
            "Nota(s) não confirmadas:\r\n2->539-" + rejeitada.Msg() + "\r\n");
  nfe->SetDANFE(nullptr);
}

TEST_F(Autorizacao, LoteRejeitadoLevantaOMotivo) {
  TRoteiro rejeicao;
  rejeicao.cStat = 225;
  rejeicao.xMotivo = "Rejeição: Falha no Schema XML do lote de NFe";
  sefaz->Roteirizar(TServico::Autorizacao, rejeicao);
  NotaFiscal& nota = NovaNota();
  try {
    nfe->Enviar("3", false, false, false);
    FAIL() << "sem exceção";
  } catch (const EVIZuNFeSituacaoIndeterminada& e) {
    FAIL() << e.what();
  } catch (const EVIZuDFeException& e) {
    EXPECT_EQ(std::string(e.what()), "Rejeição: Falha no Schema XML do lote de NFe");
  }
  EXPECT_EQ(Servicos(), std::vector<TServico>{TServico::Autorizacao});
  EXPECT_EQ(nfe->WebServices().Enviar().cStat(), 225);
  EXPECT_EQ(nota.cStat(), 0);
  EXPECT_TRUE(esperas.empty());
}

TEST_F(Autorizacao, CinquentaNotasNumLoteCinquentaEUmaRecusadas) {
  // The authority checks fifty signatures and the schema before it answers:
  // under the sanitizers on a busy machine that takes longer than the
  // default 5 s, which is not what this case is about.
  nfe->Configuracoes().WebServices().SetTimeOut(60000);
  for (int i = 1; i <= 50; ++i) NovaNota(i);
  ASSERT_TRUE(nfe->Enviar("50", false, false, false));
  ASSERT_EQ(sefaz->Registros().size(), 2u);
  const auto pedido = sefaz->Registros().front();
  EXPECT_EQ(pedido.Assinaturas.size(), 50u);
  EXPECT_TRUE(pedido.SchemaValido) << pedido.ErroSchema;
  for (int i = 0; i < 50; ++i) {
    NotaFiscal& nota = *nfe->NotasFiscais().Items(i);
    EXPECT_TRUE(nota.Confirmada()) << i;
    EXPECT_TRUE(fs::exists(nota.CalcularNomeArquivoCompleto("", ""))) << i;
  }

  NotaFiscal& ultima = NovaNota(51);
  EXPECT_EQ(MensagemDe([&] { nfe->Enviar("51", false, false, false); }),
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: 51");
  EXPECT_EQ(sefaz->Registros().size(), 2u);
  EXPECT_TRUE(ultima.XMLOriginal().empty());  // refused before any signing

  nfe->NotasFiscais().Clear();
  EXPECT_EQ(MensagemDe([&] { nfe->Enviar("0", false, false, false); }), "ERRO: Nenhuma NF-e adicionada ao Lote");
}

TEST_F(Autorizacao, TamanhoMaximoDoLote) {
  NotaFiscal& nota = NovaNota();
  ASSERT_TRUE(nfe->Enviar("1", false, false, false));
  const std::size_t base = nfe->WebServices().Enviar().DadosMsg().size() - 1;
  ASSERT_TRUE(nota.Confirmada());

  // Exactly 512000 characters go (the authority refuses the batch number);
  // one more is refused before the send. (No request files: the batch
  // number would name them.)
  nfe->Configuracoes().Geral().Salvar = false;
  nfe->Configuracoes().WebServices().Salvar = false;
  const std::size_t antes = sefaz->Registros().size();
  std::string erro = MensagemDe([&] { nfe->Enviar(std::string(512000 - base, '7'), false, false, false); });
  EXPECT_EQ(nfe->WebServices().Enviar().DadosMsg().size(), 512000u) << erro.substr(0, 200);
  EXPECT_EQ(sefaz->Registros().size(), antes + 1) << erro.substr(0, 200);
  erro = MensagemDe([&] { nfe->Enviar(std::string(512001 - base, '7'), false, false, false); });
  EXPECT_EQ(erro, "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: 500 Kbytes");
  EXPECT_EQ(sefaz->Registros().size(), antes + 1);
}

TEST_F(Autorizacao, DigestDoProtocoloDiferente) {
  for (const bool validar : {true, false}) {
    SCOPED_TRACE(validar);
    nfe->NotasFiscais().Clear();
    nfe->Configuracoes().Geral().ValidarDigest = validar;
    TRoteiro roteiro;
    roteiro.digVal = {"AAAAAAAAAAAAAAAAAAAAAAAAAAA="};
    sefaz->Roteirizar(TServico::Autorizacao, roteiro);
    NotaFiscal& nota = NovaNota(validar ? 1 : 2);
    const std::string erro = MensagemDe([&] { nfe->Enviar("8", false, false, false); });
    if (validar) {
      EXPECT_EQ(erro, "DigestValue do documento " + nota.NumID() + " não confere.");
      EXPECT_FALSE(nota.Confirmada());
      EXPECT_EQ(nfe->Status(), stIdle);
    } else {
      EXPECT_EQ(erro, "<sem exceção>");
      EXPECT_TRUE(nota.Confirmada());
      EXPECT_EQ(nota.NFe().procNFe.digVal, "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    }
  }
  // Synchronous: the same check, raised by the call template.
  nfe->NotasFiscais().Clear();
  nfe->Configuracoes().Geral().ValidarDigest = true;
  TRoteiro roteiro;
  roteiro.digVal = {"BBBBBBBBBBBBBBBBBBBBBBBBBBB="};
  sefaz->Roteirizar(TServico::Autorizacao, roteiro);
  NotaFiscal& nota = NovaNota(3);
  const std::string erro = MensagemDe([&] { nfe->Enviar("9", false, true, false); });
  EXPECT_EQ(erro, "\r\nDigestValue do documento " + nota.NumID() + " não confere.");
  EXPECT_FALSE(nota.Confirmada());
}

// A synchronous request answered asynchronously (103 with a receipt): the
// authority took the batch, so its receipt is followed, as for an
// asynchronous send.
TEST_F(Autorizacao, SincronoRespondidoComRecibo) {
  TRoteiro assincrono;
  assincrono.Modo = TModoAutorizacao::Assincrono;
  assincrono.Repeticoes = 0;
  sefaz->Roteirizar(TServico::Autorizacao, assincrono);
  NotaFiscal& nota = NovaNota();
  EXPECT_TRUE(nfe->Enviar("4", false, true, false));
  EXPECT_EQ(Servicos(), (std::vector<TServico>{TServico::Autorizacao, TServico::RetAutorizacao}));
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(nfe->WebServices().Retorno().Recibo(), nfe->WebServices().Enviar().Recibo());
}

// Replies as other servers write them: every element prefixed, and a SOAP
// 1.1 reply whose result element holds the message escaped.
TEST_F(Autorizacao, RespostasComPrefixosESoap11) {
  TRoteiro prefixos;
  prefixos.Falha = TFalha::Prefixos;
  sefaz->Roteirizar(TServico::Autorizacao, prefixos);
  sefaz->Roteirizar(TServico::RetAutorizacao, prefixos);
  NotaFiscal& nota = NovaNota(1);
  ASSERT_TRUE(nfe->Enviar("1", false, false, false));
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(ErrosNoSchema(nota.CalcularNomeArquivoCompleto("", ""), "procNFe_v4.00.xsd"), "");

  nfe->NotasFiscais().Clear();
  NotaFiscal& outra = NovaNota(2);
  nfe->NotasFiscais().Assinar();
  const std::string recibo = "351000000000077";
  TRoteiro recebido;
  recebido.Mensagem = "<retEnviNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>X</verAplic>"
                      "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><cUF>35</cUF>"
                      "<dhRecbto>2024-03-10T12:00:00-03:00</dhRecbto><infRec><nRec>" + recibo +
                      "</nRec><tMed>1</tMed></infRec></retEnviNFe>";
  sefaz->Roteirizar(TServico::Autorizacao, recebido);
  const std::string retorno =
      "<retConsReciNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>X</verAplic><nRec>" +
      recibo + "</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
      "<dhRecbto>2024-03-10T12:00:01-03:00</dhRecbto><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb>"
      "<verAplic>X</verAplic><chNFe>" + outra.NumID() + "</chNFe><dhRecbto>2024-03-10T12:00:01-03:00</dhRecbto>"
      "<nProt>135240000000555</nProt><digVal>" + outra.NFe().signature.DigestValue + "</digVal><cStat>100</cStat>"
      "<xMotivo>Autorizado o uso da NF-e &amp; registrado</xMotivo></infProt></protNFe></retConsReciNFe>";
  TRoteiro soap11;
  soap11.TemCorpo = true;
  soap11.ContentType = "text/xml; charset=utf-8";
  soap11.Corpo = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                 "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                 "<nfeRetAutorizacaoLoteResult xmlns=\"" + kNsNFe + "/wsdl/NFeRetAutorizacao4\">" +
                 EscaparXml(retorno) + "</nfeRetAutorizacaoLoteResult></soap:Body></soap:Envelope>";
  sefaz->Roteirizar(TServico::RetAutorizacao, soap11);

  ASSERT_TRUE(nfe->Enviar("2", false, false, false));
  EXPECT_TRUE(outra.Confirmada());
  EXPECT_EQ(outra.NFe().procNFe.nProt, "135240000000555");
  EXPECT_EQ(outra.Msg(), "Autorizado o uso da NF-e & registrado");
  const std::string arquivo = outra.CalcularNomeArquivoCompleto("", "");
  EXPECT_EQ(ErrosNoSchema(arquivo, "procNFe_v4.00.xsd"), "");
  EXPECT_NE(LerArquivo(arquivo).find("NF-e &amp; registrado"), std::string::npos);
}

TEST_F(Autorizacao, EnderecoAmbienteECertificado) {
  // A note in contingency SVC-AN: the address of that section, whatever
  // the state.
  tabela = "[NFe_SP_H]\nNfeAutorizacao_4.00=" + sefaz->URL("/ws/errado") + "\n[NFe_SVC-AN_H]\n" +
           "NfeAutorizacao_4.00=" + sefaz->URL("/ws/NfeAutorizacao") + "\nNfeRetAutorizacao_4.00=" +
           sefaz->URL("/ws/NfeRetAutorizacao") + "\n";
  nfe->Configuracoes().WebServices().SetParams(DividirTexto(U'\n', tabela));
  nfe->Configuracoes().Geral().SetFormaEmissao(teSVCAN);
  NotaFiscal& nota = NovaNota(1);
  nota.NFe().Ide.tpEmis = teSVCAN;
  nota.NFe().Ide.dhCont = EncodeDateTime(2024, 3, 10, 11, 0, 0, 0);
  nota.NFe().Ide.xJust = "Falha de comunicacao com a SEFAZ";
  // Printing asked with no DANFE linked: nothing printed, nothing raised.
  ASSERT_TRUE(nfe->Enviar("31", true, false, false));
  EXPECT_TRUE(nota.Confirmada());
  ASSERT_EQ(sefaz->Registros().size(), 2u);
  EXPECT_EQ(sefaz->Registros().front().Caminho, "/ws/NfeAutorizacao");

  // A note of another environment than the component's is refused unsent.
  nfe->NotasFiscais().Clear();
  NovaNota(2);
  nfe->Configuracoes().WebServices().Ambiente = taProducao;
  EXPECT_EQ(MensagemDe([&] { nfe->WebServices().Envia("32"); }),
            "Ambiente do XML (tpAmb) é diferente do configurado no Componente "
            "(Configuracoes.WebServices.Ambiente)");
  EXPECT_EQ(sefaz->Registros().size(), 2u);

  // A certificate expired by send time stops the send before it leaves: a
  // plain failure, not an unknown outcome.
  nfe->Configuracoes().WebServices().Ambiente = taHomologacao;
  nfe->Relogio = [] { return EncodeDateTime(2100, 1, 1, 0, 0, 0, 0); };
  try {
    nfe->Enviar("33", false, false, false);
    FAIL() << "sem exceção";
  } catch (const EVIZuNFeSituacaoIndeterminada& e) {
    FAIL() << e.what();
  } catch (const EVIZuDFeException& e) {
    EXPECT_TRUE(ComecaCom(e.what(), "\r\nData de Validade do Certificado já expirou")) << e.what();
  }
  EXPECT_EQ(sefaz->Registros().size(), 2u);
}

// An NFC-e goes synchronously even when the caller asks otherwise, one per
// batch; its protocol comes in the answer and there is no receipt to follow.
TEST_F(Autorizacao, NFCeSincronaMesmoPedidaAssincrona) {
  tabela = "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz->URL("/ws/NfeAutorizacao") + "\nNfeRetAutorizacao_4.00=" +
           sefaz->URL("/ws/NfeRetAutorizacao") + "\nURL-QRCode_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/"
           "qrcode\nURL-ConsultaNFCe_2.00=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta\n";
  sefaz->CarregarTabela(tabela);
  auto& conf = nfe->Configuracoes();
  conf.WebServices().SetParams(DividirTexto(U'\n', tabela));
  conf.Geral().SetModeloDF(moNFCe);
  conf.Geral().SetIdCSC("1");
  conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
  auto nfce = [&](int numero) -> NotaFiscal& {
    NotaFiscal& nota = NovaNota(numero);
    nota.NFe().Ide.modelo = 65;
    nota.NFe().Ide.tpImp = tiNFCe;  // an NFC-e's DANFE (709 otherwise)
    return nota;
  };
  NotaFiscal& nota = nfce(1);
  ASSERT_TRUE(nfe->Enviar("41", false, false, false));
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(Servicos(), std::vector<TServico>{TServico::Autorizacao});
  EXPECT_NE(sefaz->Registros().front().Mensagem.find("<indSinc>1</indSinc>"), std::string::npos);
  EXPECT_TRUE(esperas.empty());
  EXPECT_EQ(ErrosNoSchema(nota.CalcularNomeArquivoCompleto("", ""), "procNFe_v4.00.xsd"), "");

  nfe->NotasFiscais().Clear();
  nfce(2);
  nfce(3);
  EXPECT_EQ(MensagemDe([&] { nfe->Enviar("42", false, false, false); }),
            "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 2");
  EXPECT_EQ(sefaz->Registros().size(), 1u);
}

// A time-out or a dropped connection is never a success and never a plain
// failure: the caller is told the batch's fate is unknown, the notes keep
// their signed XML, and the authority's own records settle them.
TEST_F(Autorizacao, ConexaoPerdidaDepoisDoEnvio) {
  TRoteiro descartar;
  descartar.Falha = TFalha::Descartar;
  sefaz->Roteirizar(TServico::Autorizacao, descartar);
  NotaFiscal& nota = NovaNota();
  // A handler that asks for every failed send to go again is not obeyed
  // for the batch.
  int pedidosDeReenvio = 0;
  nfe->OnTransmitError = [&](int, int, const std::string&, const std::string&, const std::string&, bool& retentar,
                             bool&) {
    ++pedidosDeReenvio;
    retentar = true;
  };
  try {
    nfe->Enviar("21", false, false, false);
    FAIL() << "sem exceção";
  } catch (const EVIZuNFeSituacaoIndeterminada& e) {
    EXPECT_TRUE(ComecaCom(e.what(), "Falha de comunicação no envio do lote 21: a autoridade pode tê-lo recebido."))
        << e.what();
  }
  EXPECT_EQ(Servicos(), std::vector<TServico>{TServico::Autorizacao});
  EXPECT_EQ(pedidosDeReenvio, 1);
  nfe->OnTransmitError = nullptr;
  EXPECT_FALSE(nota.Confirmada());
  EXPECT_EQ(nota.cStat(), 0);
  EXPECT_NE(nota.XMLOriginal().find("<Signature"), std::string::npos);

  // The authority did receive and authorise it: the protocol query of the
  // notes still loaded settles the note, and its authorised document is
  // the one a successful send would have saved.
  ASSERT_TRUE(nfe->Consultar("", false));
  EXPECT_EQ(nfe->WebServices().Consulta().cStat(), 100);
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(nota.NFe().procNFe.digVal, nota.NFe().signature.DigestValue);
  EXPECT_EQ(nota.NFe().procNFe.nProt.size(), 15u);
  EXPECT_EQ(Servicos(), (std::vector<TServico>{TServico::Autorizacao, TServico::ConsultaProtocolo}));
}

// Every receipt query loses its connection: each is asked again within the
// attempts, and then the batch, received, has a fate unknown. The receipt
// was handed to the caller as soon as the batch was taken, before any
// query of it.
TEST_F(Autorizacao, ConexaoPerdidaNaConsultaDoRecibo) {
  nfe->Configuracoes().WebServices().SetTentativas(2);
  TRoteiro descartar;
  descartar.Falha = TFalha::Descartar;
  descartar.Repeticoes = 0;
  sefaz->Roteirizar(TServico::RetAutorizacao, descartar);
  std::vector<std::pair<std::string, std::size_t>> entregues;  // the receipt, and the requests made by then
  nfe->WebServices().AoReceberLote = [&](const std::string& r) { entregues.emplace_back(r, Servicos().size()); };
  NotaFiscal& nota = NovaNota();
  const std::string erro = MensagemDe([&] {
    try {
      nfe->Enviar("22", false, false, false);
    } catch (const EVIZuNFeSituacaoIndeterminada&) {
      throw;
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("outra exceção: ") + e.what());
    }
  });
  const std::string recibo = nfe->WebServices().Retorno().Recibo();
  ASSERT_EQ(recibo.size(), 15u);
  EXPECT_EQ(entregues, (std::vector<std::pair<std::string, std::size_t>>{{recibo, 1u}}));
  EXPECT_TRUE(ComecaCom(erro, "Falha de comunicação na consulta do recibo " + recibo +
                                  ": o lote foi recebido pela autoridade.")) << erro;
  EXPECT_FALSE(nota.Confirmada());
  EXPECT_EQ(nfe->Status(), stIdle);
  EXPECT_EQ(Servicos(), (std::vector<TServico>{TServico::Autorizacao, TServico::RetAutorizacao,
                                               TServico::RetAutorizacao, TServico::RetAutorizacao}));
  EXPECT_EQ(esperas, (std::vector<int>{5000, 3000, 6000}));

  // The receipt, kept, settles the batch.
  sefaz->LimparRoteiros();
  TNFeRecibo& consulta = nfe->WebServices().Recibo();
  consulta.SetRecibo(recibo);
  ASSERT_TRUE(consulta.Executar()) << consulta.Msg();
  ASSERT_EQ(consulta.NFeRetorno().ProtDFe.Count(), 1);
  EXPECT_EQ(consulta.NFeRetorno().ProtDFe.GetItem(0)->cStat, 100);
  EXPECT_EQ(consulta.NFeRetorno().ProtDFe.GetItem(0)->chDFe, nota.NumID());
  EXPECT_FALSE(nota.Confirmada());  // the stand-alone query leaves the notes alone

  // Asked to, it joins its protocol to the note, as the follow-up would
  // have: the note is authorised and stored as its authorised document.
  EXPECT_EQ(consulta.AplicarProtocolos(), 1);
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(nota.NFe().procNFe.nProt, consulta.NFeRetorno().ProtDFe.GetItem(0)->nProt);
  EXPECT_TRUE(ComecaCom(nota.XMLOriginal(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc"));
  const std::string arquivo = nota.CalcularNomeArquivoCompleto("", "");
  ASSERT_TRUE(fs::exists(arquivo));
  EXPECT_EQ(LerArquivo(arquivo), nota.XMLOriginal());
  EXPECT_EQ(ErrosNoSchema(arquivo, "procNFe_v4.00.xsd"), "");
  EXPECT_EQ(ErrosDeAssinatura(arquivo, "infProt", "//*[local-name()='protNFe']/*[local-name()='Signature']"), "");
}

TEST_F(Autorizacao, AindaEmProcessamentoAoFimDasTentativas) {
  nfe->Configuracoes().WebServices().SetTentativas(2);
  nfe->Configuracoes().WebServices().SetIntervaloTentativas(200);
  TRoteiro lento;
  lento.EmProcessamento = 50;
  sefaz->Roteirizar(TServico::Autorizacao, lento);
  NotaFiscal& nota = NovaNota();
  try {
    nfe->Enviar("23", false, false, false);
    FAIL() << "sem exceção";
  } catch (const EVIZuNFeSituacaoIndeterminada& e) {
    EXPECT_EQ(std::string(e.what()), "Lote em processamento");
  }
  // The first query plus two more; pauses of at least one second.
  EXPECT_EQ(esperas, (std::vector<int>{5000, 1000, 1000}));
  EXPECT_EQ(Servicos().size(), 4u);
  EXPECT_FALSE(nota.Confirmada());
}

// The "fate unknown" contract, case by case. A batch the authority may
// have taken without a readable answer to say what became of it raises
// EVIZuNFeSituacaoIndeterminada and leaves the note as it was (signed,
// without protocol); a batch the authority certainly did not take, nothing
// of the request having left, is a plain failure. After a 103 a receipt
// query that failed or could not be read is asked again within the
// attempts (here 2 more, 3000 ms apart); only when they run out is the
// batch's fate unknown.
TEST_F(Autorizacao, DesfechoDesconhecidoSoQuandoOLotePodeTerChegado) {
  enum class Desfecho { Autorizada, Indeterminada, FalhaSimples };
  struct Caso {
    std::string nome;
    std::function<void(TVIZuNFe&)> preparar;  // scripts the authority, sets the component
    bool sincrono;
    Desfecho desfecho;
    std::string trecho;  // the message starts with it (Indeterminada) or holds it
    std::vector<TServico> servicos;  // the requests the authority received
    std::vector<int> esperas;
  };
  const std::string envelope = "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap="
                               "\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
  const std::string resultado = "<nfeResultMsg xmlns=\"" + kNsNFe + "/wsdl/NFeAutorizacao4\">";
  const std::string fim = "</nfeResultMsg></soap:Body></soap:Envelope>";
  auto corpo = [](std::string texto, std::string tipo = "") {
    TRoteiro r;
    r.TemCorpo = true;
    r.StatusHttp = 200;
    r.Corpo = std::move(texto);
    r.ContentType = std::move(tipo);
    return r;
  };
  const TRoteiro cortado =
      corpo(envelope + resultado + "<retEnviNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                                   "<verAplic>SP_NFE_PL009_V4</verAplic><cStat>103</cSt");
  const TRoteiro html = corpo("<!DOCTYPE html><html><head><title>503 Service Unavailable</title></head><body>"
                              "<h1>Servi\xc3\xa7o em manuten\xc3\xa7\xc3\xa3o</h1></body></html>",
                              "text/html; charset=utf-8");
  const TRoteiro semMensagem = corpo(envelope + resultado + "Servi\xc3\xa7o indispon\xc3\xadvel" + fim);
  const TRoteiro semStatus =
      corpo(envelope + resultado + "<retEnviNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                                   "<verAplic>X</verAplic></retEnviNFe>" + fim);
  auto falha = [](TFalha f, int repeticoes = 1) {
    TRoteiro r;
    r.Falha = f;
    r.Repeticoes = repeticoes;
    return r;
  };
  auto roteiro = [this](TServico servico, TRoteiro r, int repeticoes = 1) {
    return [this, servico, r, repeticoes](TVIZuNFe&) mutable {
      r.Repeticoes = repeticoes;
      sefaz->Roteirizar(servico, r);
    };
  };
  // A port bound and not listening: connections to it are refused.
  teste::PortaRecusada recusada;
  auto enderecoRecusado = [&](const char* servico) {
    return [&, servico](TVIZuNFe& c) {
      std::string t = "[NFe_SP_H]\nUsar=NFe_SVRS_H\n[NFe_SVRS_H]\n";
      for (const char* s : {"NfeAutorizacao", "NfeRetAutorizacao", "NfeConsultaProtocolo"}) {
        const std::string caminho = std::string("/ws/") + s;
        t += std::string(s) + "_4.00=" + (std::string(s) == servico ? recusada.URL(caminho) : sefaz->URL(caminho)) +
             "\n";
      }
      c.Configuracoes().WebServices().SetParams(DividirTexto(U'\n', t));
    };
  };
  auto certificadoEstranho = [](TSSLType tipo) {
    return [tipo](TVIZuNFe& c) {
      c.Configuracoes().Certificados().SetArquivoPFX(Pki().estranho.pfx);
      c.Configuracoes().WebServices().SetSSLType(tipo);
    };
  };

  using S = TServico;
  const S A = S::Autorizacao;
  const S R = S::RetAutorizacao;
  const std::vector<int> semEspera;
  const std::vector<int> umaConsulta{5000};
  const std::vector<int> duasConsultas{5000, 3000};
  // Failed queries in a row are asked again after a doubled interval.
  const std::vector<int> tresComRecuo{5000, 3000, 6000};
  const std::string envioIlegivel = "Resposta ilegível ao envio do lote 7: a autoridade pode tê-lo recebido. ";
  const std::string envioFalho = "Falha de comunicação no envio do lote 7: a autoridade pode tê-lo recebido. ";
  const std::string consultaIlegivel = "Resposta ilegível na consulta do recibo ";
  const std::string consultaFalha = "Falha de comunicação na consulta do recibo ";

  const std::vector<Caso> casos = {
      // The send answered HTTP 200 with what cannot be read.
      {"envelope cortado", roteiro(A, cortado), false, Desfecho::Indeterminada, envioIlegivel, {A}, semEspera},
      {"página HTML", roteiro(A, html), false, Desfecho::Indeterminada, envioIlegivel, {A}, semEspera},
      {"corpo vazio", roteiro(A, falha(TFalha::CorpoVazio)), false, Desfecho::Indeterminada, envioIlegivel, {A},
       semEspera},
      {"resultado sem mensagem", roteiro(A, semMensagem), false, Desfecho::Indeterminada, envioIlegivel, {A},
       semEspera},
      {"mensagem sem status", roteiro(A, semStatus), false, Desfecho::Indeterminada, envioIlegivel, {A}, semEspera},
      {"resposta síncrona em HTML", roteiro(A, html), true, Desfecho::Indeterminada, envioIlegivel, {A}, semEspera},
      // The exchange broke once the request had left.
      {"HTTP 500", roteiro(A, falha(TFalha::Http500)), false, Desfecho::Indeterminada, envioFalho, {A}, semEspera},
      {"conexão fechada sem resposta", roteiro(A, falha(TFalha::Desconectar)), false, Desfecho::Indeterminada,
       envioFalho, {A}, semEspera},
      // After the 103: a failed or unreadable query is asked again.
      {"consulta ilegível, depois respondida", roteiro(R, html), false, Desfecho::Autorizada, "", {A, R, R},
       duasConsultas},
      {"consulta cortada, depois respondida", roteiro(R, cortado), false, Desfecho::Autorizada, "", {A, R, R},
       duasConsultas},
      {"consulta sem conexão, depois respondida", roteiro(R, falha(TFalha::Descartar)), false, Desfecho::Autorizada,
       "", {A, R, R}, duasConsultas},
      {"toda consulta ilegível", roteiro(R, html, 0), false, Desfecho::Indeterminada, consultaIlegivel,
       {A, R, R, R}, tresComRecuo},
      {"toda consulta sem resposta", roteiro(R, falha(TFalha::CorpoVazio), 0), false, Desfecho::Indeterminada,
       consultaIlegivel, {A, R, R, R}, tresComRecuo},
      // Refused connections to the receipt service: nothing of the queries
      // left, but the batch was received.
      {"consultas recusadas", enderecoRecusado("NfeRetAutorizacao"), false, Desfecho::Indeterminada, consultaFalha,
       {A}, tresComRecuo},
      // Nothing of the request left: the authority did not take the batch.
      {"conexão recusada", enderecoRecusado("NfeAutorizacao"), false, Desfecho::FalhaSimples, "Erro Interno: 7\r\n",
       {}, semEspera},
      {"servidor de AC não confiável", [](TVIZuNFe& c) { c.SSL().CAFile = Pki().outraCaPem; }, false,
       Desfecho::FalhaSimples, "Erro Interno: 60\r\n", {}, semEspera},
      {"certificado do cliente recusado, TLS 1.2", certificadoEstranho(LT_TLSv1_2), false, Desfecho::FalhaSimples,
       "Erro Interno: 35\r\n", {}, semEspera},
      {"certificado do cliente recusado, TLS 1.3", certificadoEstranho(LT_TLSv1_3), false, Desfecho::FalhaSimples,
       "alert unknown ca", {}, semEspera},
  };

  int indice = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ++indice;
    sefaz->LimparRoteiros();
    esperas.clear();
    auto componente = NovoComponente(pasta + "/caso" + std::to_string(indice));
    componente->Configuracoes().WebServices().SetTentativas(2);
    c.preparar(*componente);
    NotaFiscal& nota = NovaNota(*componente, 300 + indice);
    const std::size_t antes = sefaz->Registros().size();

    Desfecho desfecho = Desfecho::Autorizada;
    std::string erro;
    try {
      EXPECT_TRUE(componente->Enviar("7", false, c.sincrono, false));
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      desfecho = Desfecho::Indeterminada;
      erro = e.what();
    } catch (const EVIZuDFeException& e) {
      desfecho = Desfecho::FalhaSimples;
      erro = e.what();
    }
    // A TLS 1.3 refusal of the client certificate races the request: the
    // alert (a plain failure) or the server's reset after the request may
    // have left (fate unknown) comes first; the authority takes nothing.
    const bool corrida = std::string(c.nome).find("TLS 1.3") != std::string::npos;
    if (corrida) {
      EXPECT_NE(static_cast<int>(desfecho), static_cast<int>(Desfecho::Autorizada)) << erro;
    } else {
      EXPECT_EQ(static_cast<int>(desfecho), static_cast<int>(c.desfecho)) << erro;
    }
    if (!corrida && c.desfecho == Desfecho::Indeterminada) {
      EXPECT_TRUE(ComecaCom(erro, c.trecho)) << erro;
      EXPECT_NE(erro.find("Consulte a situação de cada NF-e pela chave de acesso antes de reenviar."),
                std::string::npos)
          << erro;
    } else if (!corrida && c.desfecho == Desfecho::FalhaSimples) {
      EXPECT_NE(erro.find(c.trecho), std::string::npos) << erro;
    }
    std::vector<TServico> recebidos;
    const auto registros = sefaz->Registros();
    for (std::size_t i = antes; i < registros.size(); ++i) recebidos.push_back(registros[i].Servico);
    EXPECT_EQ(recebidos, c.servicos);
    EXPECT_EQ(esperas, c.esperas);
    EXPECT_EQ(componente->Status(), stIdle);
    if (c.desfecho == Desfecho::Autorizada) {
      EXPECT_TRUE(nota.Confirmada());
      EXPECT_EQ(nota.cStat(), 100);
    } else {
      // Nothing says what became of the note: it keeps its signed XML and
      // no protocol.
      EXPECT_FALSE(nota.Confirmada());
      EXPECT_EQ(nota.cStat(), 0);
      EXPECT_NE(nota.XMLOriginal().find("<Signature"), std::string::npos);
    }
  }
}

// After a 103 the batch is the authority's: a temporary answer of the
// receipt query (656 too many queries, 108 and 109 stopped, 106 not found
// yet, 999) is no verdict. The query is asked again after a back-off (the
// interval, doubled for each such answer in a row, up to four times it)
// and the note ends authorised, with its authorised document.
TEST_F(Autorizacao, RespostasTemporariasDoReciboSaoRepetidas) {
  struct Caso {
    int cStat;
    int vezes;
    std::vector<int> esperas;
  };
  const Caso casos[] = {
      {656, 1, {5000, 3000}},
      {108, 2, {5000, 3000, 6000}},
      {109, 1, {5000, 3000}},
      {106, 1, {5000, 3000}},
      {999, 4, {5000, 3000, 6000, 12000, 12000}},
  };
  int numero = 400;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cStat);
    ReciboRespondido(c.cStat, c.vezes);
    auto componente = NovoComponente(pasta + "/t" + std::to_string(c.cStat));
    NotaFiscal& nota = NovaNota(*componente, ++numero);
    const std::size_t antes = sefaz->Registros().size();

    ASSERT_TRUE(componente->Enviar("5", false, false, false));
    EXPECT_TRUE(nota.Confirmada());
    EXPECT_EQ(nota.cStat(), 100);
    EXPECT_EQ(esperas, c.esperas);
    EXPECT_EQ(sefaz->Registros().size() - antes, static_cast<std::size_t>(c.vezes + 2));
    const std::string arquivo = nota.CalcularNomeArquivoCompleto("", "");
    ASSERT_TRUE(fs::exists(arquivo));
    EXPECT_TRUE(ComecaCom(LerArquivo(arquivo), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc"));
    EXPECT_EQ(ErrosNoSchema(arquivo, "procNFe_v4.00.xsd"), "");
  }
}

// No final answer after the 103: the note's fate is unknown, never a plain
// failure. Temporary answers until the attempts run out, and a receipt
// query the authority refuses (asked no more), raise
// EVIZuNFeSituacaoIndeterminada with the receipt, which then settles the
// batch.
TEST_F(Autorizacao, ReciboSemRespostaDefinitivaDeixaADecisaoEmAberto) {
  struct Caso {
    std::string nome;
    int cStat;
    std::vector<int> esperas;
  };
  const Caso casos[] = {
      {"consumo indevido em toda consulta", 656, {5000, 3000, 6000}},
      {"paralisado em toda consulta", 108, {5000, 3000, 6000}},
      {"consulta recusada", 215, {5000}},
  };
  int numero = 500;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ReciboRespondido(c.cStat, 0);
    auto componente = NovoComponente(pasta + "/r" + std::to_string(c.cStat));
    componente->Configuracoes().WebServices().SetTentativas(2);
    NotaFiscal& nota = NovaNota(*componente, ++numero);

    std::string recibo;
    try {
      componente->Enviar("6", false, false, false);
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      recibo = e.Recibo();
      EXPECT_TRUE(ComecaCom(e.what(), "Consulta do recibo " + recibo + " sem resposta definitiva (" +
                                          std::to_string(c.cStat) + "): o lote foi recebido pela autoridade."))
          << e.what();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "outra exceção: " << e.what();
    }
    ASSERT_EQ(recibo.size(), 15u);
    EXPECT_EQ(recibo, componente->WebServices().Enviar().Recibo());
    EXPECT_EQ(recibo, componente->WebServices().Retorno().Recibo());
    EXPECT_EQ(esperas, c.esperas);
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_EQ(componente->Status(), stIdle);

    // The receipt settles the batch once the authority answers.
    sefaz->LimparRoteiros();
    TNFeRecibo& consulta = componente->WebServices().Recibo();
    consulta.SetRecibo(recibo);
    ASSERT_TRUE(consulta.Executar()) << consulta.Msg();
    ASSERT_EQ(consulta.NFeRetorno().ProtDFe.Count(), 1);
    EXPECT_EQ(consulta.NFeRetorno().ProtDFe.GetItem(0)->chDFe, nota.NumID());
    EXPECT_EQ(consulta.NFeRetorno().ProtDFe.GetItem(0)->cStat, 100);
  }
}

// The 103's tMed is honoured: an authority that answers 656 to a query
// before it is asked first after the tMed (7 s, more than the settings'
// 5 s), on a clock the injected sleeps move; a tMed beyond what the
// settings allow the whole polling (5 s + 2 x 3 s) waits that much only.
TEST_F(Autorizacao, TempoMedioDoReciboRespeitado) {
  AutoridadeQueExigeTMed(7);
  NotaFiscal& nota = NovaNota();
  ASSERT_TRUE(nfe->Enviar("7", false, false, false));
  EXPECT_TRUE(nota.Confirmada());
  EXPECT_EQ(esperas, std::vector<int>{7000});
  const auto registros = sefaz->Registros();
  ASSERT_EQ(registros.size(), 2u);
  EXPECT_NE(registros[0].Resposta.find("<tMed>7</tMed>"), std::string::npos);
  EXPECT_NE(registros[1].Resposta.find("<cStat>104</cStat>"), std::string::npos) << registros[1].Resposta;

  AutoridadeQueExigeTMed(600);
  nfe->Configuracoes().WebServices().SetTentativas(2);
  esperas.clear();
  NotaFiscal& lenta = NovaNota(124);
  EXPECT_THROW(nfe->Enviar("8", false, false, false), EVIZuNFeSituacaoIndeterminada);
  EXPECT_EQ(esperas, (std::vector<int>{11000, 11000, 11000}));
  EXPECT_FALSE(lenta.Confirmada());
  for (const auto& r : sefaz->Registros()) {
    if (r.Servico == TServico::RetAutorizacao) {
      EXPECT_NE(r.Resposta.find("<cStat>656</cStat>"), std::string::npos);
    }
  }
}

// A processed batch whose protocol names another key is no authorisation:
// nothing joins the note, no authorised document is saved, and since the
// authority took the batch its fate is unknown.
TEST_F(Autorizacao, ProtocoloDeOutraChaveNaoAutoriza) {
  const std::string outraChave = "35240311222333000181550010000009991000009990";
  const std::string protocolo =
      "<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>X</verAplic><chNFe>" + outraChave +
      "</chNFe><dhRecbto>2024-03-10T12:00:01-03:00</dhRecbto><nProt>135240000000777</nProt>"
      "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
      "</infProt></protNFe>";
  const std::string cabecalho = "<tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>104</cStat><xMotivo>Lote processado"
                                "</xMotivo><cUF>35</cUF><dhRecbto>2024-03-10T12:00:01-03:00</dhRecbto>";
  struct Caso {
    std::string nome;
    bool sincrono;
    TServico servico;
    std::string mensagem;
    std::string trecho;
  };
  const Caso casos[] = {
      {"síncrono", true, TServico::Autorizacao,
       "<retEnviNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\">" + cabecalho + protocolo + "</retEnviNFe>",
       "Protocolo recebido para outra chave (" + outraChave + "), nenhuma NF-e do lote 9 o recebeu"},
      {"pelo recibo", false, TServico::RetAutorizacao,
       "<retConsReciNFe xmlns=\"" + kNsNFe + "\" versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>X</verAplic><nRec>"
       "351000000000001</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>" +
           protocolo + "</retConsReciNFe>",
       "Lote processado sem protocolo para a(s) NF-e "},
  };
  int numero = 600;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sefaz->LimparRoteiros();
    TRoteiro literal;
    literal.Mensagem = c.mensagem;
    sefaz->Roteirizar(c.servico, literal);
    auto componente = NovoComponente(pasta + "/" + std::to_string(numero));
    NotaFiscal& nota = NovaNota(*componente, ++numero);
    try {
      componente->Enviar("9", false, c.sincrono, false);
      ADD_FAILURE() << "sem exceção";
    } catch (const EVIZuNFeSituacaoIndeterminada& e) {
      EXPECT_TRUE(ComecaCom(e.what(), c.trecho)) << e.what();
      EXPECT_EQ(e.Recibo(), c.sincrono ? "" : componente->WebServices().Enviar().Recibo());
    } catch (const std::exception& e) {
      ADD_FAILURE() << "outra exceção: " << e.what();
    }
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_EQ(nota.cStat(), 0);
    EXPECT_TRUE(nota.NFe().procNFe.nProt.empty());
    EXPECT_TRUE(componente->WebServices().Enviar().Protocolo().empty());
    // The signed note saved before the send stays as it was.
    const std::string arquivo = nota.CalcularNomeArquivoCompleto("", "");
    if (fs::exists(arquivo)) {
      EXPECT_EQ(LerArquivo(arquivo).find("<protNFe"), std::string::npos);
    }
    EXPECT_EQ(nota.XMLOriginal().find("<nfeProc"), std::string::npos);
  }
}

}  // namespace
}  // namespace vizu
