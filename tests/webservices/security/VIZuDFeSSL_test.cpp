/*
 * Tests the TDFeSSL facade: parsing of certificate subject and issuer names, Base64, the defaults
 * and refused library choices, the certificate sources that exclude each other, hashes, HMAC and
 * signatures, CNPJ checks, XML signing hooks, HTTP sends done directly or through a send thread
 * with a timeout, and downloading a PFX from a URL into a file cache. The HTTP tests run against a
 * local TLS test server whose handler picks each reply by request path. Timeouts are driven by a
 * fake clock installed through the facade's Agora and Dormir hooks, so a wait ends after a counted
 * number of pauses rather than after wall time.
 */
#include "webservices/security/VIZuDFeSSL.h"

#include <gtest/gtest.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "webservices/PKITeste.h"
#include "webservices/ServidorTLSTeste.h"

namespace vizu {
namespace {

using teste::PedidoTLS;
using teste::Pki;
using teste::PKITeste;
using teste::RespostaTLS;
using teste::ServidorTLSTeste;

using teste::MensagemDe;

TEST(TDadosCertificado, DerivaNomeDocumentoECertificadora) {
  struct Caso {
    std::string subject, razao, cnpj;
  };
  // The CN is split at the colon into the company name and a number. The number is kept only when
  // its check digits are valid, for CNPJ (14 digits) and CPF (11 digits) alike. A CN with no colon
  // gives the name alone, and a subject with no CN gives empty fields.
  const std::vector<Caso> casos = {
      {"C=BR, O=ICP-Brasil, CN=EMPRESA TESTE LTDA:11222333000181", "EMPRESA TESTE LTDA", "11222333000181"},
      {"CN=FULANO DE TAL:12345678909, OU=RFB e-CPF A1, C=BR", "FULANO DE TAL", "12345678909"},
      {"CN=EMPRESA:11222333000182", "EMPRESA", ""},  // wrong check digit
      {"CN=SEM NUMERO, O=Teste", "SEM NUMERO", ""},
      {"CN=ULTIMO", "ULTIMO", ""},
      {"O=Sem nome comum", "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.subject);
    TDadosCertificado d;
    d.SetSubjectName(c.subject);
    EXPECT_EQ(d.RazaoSocial, c.razao);
    EXPECT_EQ(d.CNPJ, c.cnpj);
  }

  // In the first case, the text from " RFB" onward is dropped from the CN. The other cases keep
  // the whole CN with its outer spaces trimmed, and an issuer with no CN yields an empty name.
  const std::vector<std::pair<std::string, std::string>> emissores = {
      {"C=BR, O=ICP-Brasil, CN=AC SOLUTI RFB v5", "AC SOLUTI"},
      {"CN=AC Certisign Multipla G7, O=ICP-Brasil", "AC Certisign Multipla G7"},
      {"CN= AC SEM FIM ", "AC SEM FIM"},
      {"O=Nenhum", ""},
  };
  for (const auto& [issuer, certificadora] : emissores) {
    TDadosCertificado d;
    d.SetIssuerName(issuer);
    EXPECT_EQ(d.Certificadora, certificadora) << issuer;
  }

  TDadosCertificado d;
  d.SetSubjectName("CN=A:11222333000181");
  d.Tipo = tpcA1;
  d.DataVenc = 1;
  // Clear resets the subject, the CNPJ, the type and the expiry date to their empty or zero
  // values.
  d.Clear();
  EXPECT_TRUE(d.SubjectName().empty());
  EXPECT_TRUE(d.CNPJ.empty());
  EXPECT_EQ(d.Tipo, tpcDesconhecido);
  EXPECT_EQ(d.DataVenc, 0);
}

TEST(DecodeBase64, IdaEVolta) {
  // The round trip covers empty input, lengths that need padding, and bytes that include NUL and
  // 0xFF.
  for (std::string bytes : {std::string(""), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string("\0\xff\x10 bytes", 9)}) {
    std::string volta;
    ASSERT_TRUE(DecodeBase64(EncodeBase64(bytes), volta));
    EXPECT_EQ(volta, bytes);
  }
  std::string r;
  // CR and LF inside the input are skipped. A text whose length is not a multiple of four, or one
  // holding a character outside the alphabet, is rejected.
  EXPECT_TRUE(DecodeBase64("YW\r\nJj", r));
  EXPECT_EQ(r, "abc");
  EXPECT_FALSE(DecodeBase64("YWJ", r));
  EXPECT_FALSE(DecodeBase64("YW*j", r));
}

class FachadaSSL : public ::testing::Test {
 protected:
  // Selects the crypto library before it sets the file and password, then loads the CNPJ test
  // certificate.
  void CarregarPFX() {
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetArquivoPFX(Pki().cnpj.pfx);
    ssl.SetSenha(PKITeste::kSenha);
    ssl.CarregarCertificado();
  }
  TDFeSSL ssl;
};

TEST_F(FachadaSSL, PadroesDeCriacao) {
  EXPECT_EQ(ssl.SSLCryptLib(), cryNone);
  EXPECT_EQ(ssl.SSLHttpLib(), httpNone);
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsNone);
  EXPECT_EQ(ssl.SSLType, LT_TLSv1_2);
  EXPECT_EQ(ssl.SSLDgst, dgstSHA1);
  EXPECT_EQ(ssl.StoreLocation, slCurrentUser);
  EXPECT_EQ(ssl.StoreName, "My");
  EXPECT_EQ(ssl.TimeOut, 5000);
  EXPECT_TRUE(ssl.UseCertificateHTTP);
  EXPECT_FALSE(ssl.CertificadoLido());
  // With no library chosen, the base classes refuse hashing and signing. Loading with no
  // certificate source at all fails with the source-list message.
  EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(std::string_view("x"), dgstSHA1); }),
            "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
  EXPECT_EQ(MensagemDe([&] { ssl.Assinar("<a/>", "a", ""); }), "TDFeSSLXmlSignClass.Assinar, não implementado");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
}

TEST_F(FachadaSSL, EscolhasRecusadasMantemAAnterior) {
  ssl.SetSSLCryptLib(cryOpenSSL);
  // A refused choice throws and leaves the earlier library and its class in place; this holds for
  // both crypto and XML signing libraries.
  EXPECT_EQ(MensagemDe([&] { ssl.SetSSLCryptLib(cryCapicom); }),
            "Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
  EXPECT_EQ(ssl.SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(ssl.SSLCryptClass().NomeClasse(), "TDFeOpenSSL");

  ssl.SetSSLXmlSignLib(xsLibXml2);
  EXPECT_EQ(MensagemDe([&] { ssl.SetSSLXmlSignLib(xsXmlSec); }),
            "Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE DFE_SEM_OPENSSL} ou {$DEFINE "
            "DFE_SEM_XMLSEC}");
  EXPECT_NE(MensagemDe([&] { ssl.SetSSLXmlSignLib(xsMsXmlCapicom); }).find("xsMsXmlCapicom"), std::string::npos);
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);
  EXPECT_EQ(ssl.SSLXmlSignClass().NomeClasse(), "TDFeSSLXmlSignLibXml2");

  // The signer still works after the refusals.
  ssl.SetArquivoPFX(Pki().cnpj.pfx);
  ssl.SetSenha(PKITeste::kSenha);
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(ssl.Assinar(teste::InutilizacaoDeTeste(), "inutNFe", "infInut"), msg,
                                      "infInut"))
      << msg;
}

TEST_F(FachadaSSL, EmitenteA1AssinaComOAssinadorLibXml2) {
  // The store holds the issuer's A1 certificate; the emission configuration
  // must sign with it instead of refusing the xmlsec choice.
  const std::string pasta = teste::PastaTemporaria();
  // Builds a store folder holding the A1 PFX, plus a password file that maps the serial number to
  // the password, readable by its owner only.
  std::filesystem::create_directories(pasta + "/store/My");
  std::filesystem::copy_file(Pki().cnpj.pfx, pasta + "/store/My/empresa.pfx");
  teste::GravarArquivo(pasta + "/senhas", Pki().cnpj.serie + "=" + PKITeste::kSenha + "\n");
  ::chmod((pasta + "/senhas").c_str(), 0600);
  ssl.Repositorio.Pasta = pasta + "/store";
  ssl.Repositorio.ArquivoSenhas = pasta + "/senhas";

  // The A1 emission profile selects cryWinCrypt, the OpenSSL HTTP transport, the LibXml2 signer
  // and an 18000 ms timeout. Setting the serial number then finds the certificate in the store
  // folder.
  ssl.ConfigurarParaEmissao("A1");
  EXPECT_EQ(ssl.SSLCryptLib(), cryWinCrypt);
  EXPECT_EQ(ssl.SSLHttpLib(), httpOpenSSL);
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);
  EXPECT_EQ(ssl.TimeOut, 18000);
  ssl.SetNumeroSerie(Pki().cnpj.serie);
  EXPECT_EQ(ssl.CertTipo(), tpcA1);

  const std::string assinado = ssl.Assinar(teste::NFeDeTeste(2), "NFe", "infNFe");
  std::string msg;
  EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg, "infNFe")) << msg;
  EXPECT_TRUE(ssl.Validar(assinado, teste::PastaSchemas() + "/nfe_v4.00.xsd", msg)) << msg;

  // The A3 profile changes only the HTTP transport; the signer stays LibXml2.
  ssl.ConfigurarParaEmissao("A3");
  EXPECT_EQ(ssl.SSLHttpLib(), httpWinHttp);
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);
  std::filesystem::remove_all(pasta);
}

TEST_F(FachadaSSL, FontesDoCertificadoSeExcluem) {
  ssl.SetArquivoPFX("/caminho/a.pfx");
  // The serial number is stored without spaces or tabs and in upper case. Setting it clears the
  // PFX file path.
  ssl.SetNumeroSerie(" 0a 1b\t2c ");
  EXPECT_EQ(ssl.NumeroSerie(), "0A1B2C");
  EXPECT_TRUE(ssl.ArquivoPFX().empty());

  ssl.SetURLPFX("https://exemplo/cert.pfx");
  EXPECT_TRUE(ssl.NumeroSerie().empty());
  // A file set after a URL keeps the URL, because the file then serves as the download cache. Raw
  // bytes clear both the file and the URL.
  ssl.SetArquivoPFX("/cache/a.pfx");
  EXPECT_EQ(ssl.URLPFX(), "https://exemplo/cert.pfx");  // the file is the download cache
  ssl.SetDadosPFX("bytes");
  EXPECT_TRUE(ssl.ArquivoPFX().empty());
  EXPECT_TRUE(ssl.URLPFX().empty());

  // Loading from the file keeps only the bytes.
  CarregarPFX();
  EXPECT_TRUE(ssl.CertificadoLido());
  EXPECT_TRUE(ssl.ArquivoPFX().empty());
  EXPECT_EQ(ssl.DadosPFX(), teste::LerArquivo(Pki().cnpj.pfx));
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");

  // A new serial number unloads the certificate and drops the bytes.
  ssl.SetNumeroSerie("abc");
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_TRUE(ssl.DadosPFX().empty());

  ssl.SetArquivoPFX("/nao/existe.pfx");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }), "Arquivo: /nao/existe.pfx não encontrado");
}

TEST_F(FachadaSSL, SenhaGuardadaEmbaralhada) {
  CarregarPFX();
  EXPECT_EQ(ssl.Senha(), PKITeste::kSenha);
  // Setting the same password again keeps the certificate loaded, while a different one unloads
  // it. Loading with the new password then fails with the wrong-password message.
  ssl.SetSenha(PKITeste::kSenha);  // the same password: nothing changes
  EXPECT_TRUE(ssl.CertificadoLido());
  ssl.SetSenha("outra");
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.Senha(), "outra");
  EXPECT_EQ(MensagemDe([&] { ssl.CarregarCertificado(); }),
            "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
  EXPECT_FALSE(ssl.CertificadoLido());
}

TEST_F(FachadaSSL, HashesEAssinaturas) {
  CarregarPFX();
  // By default the digest comes out as upper-case hex. outBase64 and outBinary change only the
  // encoding; an MD5 digest is 16 raw bytes.
  EXPECT_EQ(ssl.CalcHash(std::string_view("abc"), dgstSHA256),
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(ssl.CalcHash(std::string_view("abc"), dgstSHA1, outBase64), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(ssl.CalcHash(std::string_view("abc"), dgstMD5, outBinary).size(), 16u);

  std::istringstream stream("abc");
  EXPECT_EQ(ssl.CalcHash(&stream, dgstSHA256), ssl.CalcHash(std::string_view("abc"), dgstSHA256));
  // A list of texts is hashed as each line followed by CR LF, so {"a","b"} hashes like
  // "a\r\nb\r\n".
  EXPECT_EQ(ssl.CalcHash(ListaDeTextos{"a", "b"}, dgstSHA1), ssl.CalcHash(std::string_view("a\r\nb\r\n"), dgstSHA1));

  EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(static_cast<std::istream*>(nullptr), dgstSHA1); }), "Stream inválido");
  std::istringstream vazio("");
  EXPECT_EQ(MensagemDe([&] { ssl.CalcHash(&vazio, dgstSHA1); }), "Stream vazio");
  // A null stream, an empty stream and an empty expected hash are each rejected with their own
  // message, before any hashing happens.
  EXPECT_EQ(MensagemDe([&] { ssl.ValidarHash(std::string_view("abc"), dgstSHA1, ""); }), "Hash vazio");

  const std::string digest = ssl.CalcHash(std::string_view("abc"), dgstSHA256, outBinary);
  // Without the signature flag, ValidarHash compares the plain digest; with it, it verifies a
  // signature made with the certificate's key.
  EXPECT_TRUE(ssl.ValidarHash(std::string_view("abc"), dgstSHA256, digest));
  EXPECT_FALSE(ssl.ValidarHash(std::string_view("abd"), dgstSHA256, digest));

  const std::string assinatura = ssl.CalcHash(std::string_view("abc"), dgstSHA256, outBinary, true);
  EXPECT_EQ(assinatura.size(), 256u);
  EXPECT_TRUE(ssl.ValidarHash(std::string_view("abc"), dgstSHA256, assinatura, true));
  EXPECT_FALSE(ssl.ValidarHash(std::string_view("abd"), dgstSHA256, assinatura, true));

  // The signature matches the one OpenSSL's own tool makes with the key.
  const std::string pasta = teste::PastaTemporaria();
  teste::GravarArquivo(pasta + "/dados", "abc");
  // The openssl tool signs the same bytes with the PEM key, and the result must be identical byte
  // for byte to CalcHash's signature.
  ASSERT_EQ(teste::Executar("openssl dgst -sha256 -sign " + Pki().cnpj.chave + " -out " + pasta + "/sig " + pasta +
                            "/dados"),
            0);
  EXPECT_EQ(teste::LerArquivo(pasta + "/sig"), assinatura);
  EXPECT_EQ(ssl.CalcHashArquivo(pasta + "/dados", dgstSHA256), ssl.CalcHash(std::string_view("abc"), dgstSHA256));
  std::filesystem::remove_all(pasta);
}

TEST_F(FachadaSSL, HMACUsaOBlocoDoProprioDigest) {
  ssl.SetSSLCryptLib(cryOpenSSL);
  struct Caso {
    TSSLDgst dgst;
    const EVP_MD* md;
  };
  // Under the HMAC standard, keys longer than the digest's block size are hashed first, and
  // shorter keys are padded. The block size is 64 bytes for SHA1 and SHA256 and 128 bytes for
  // SHA512. The keys cover each side of both sizes, and every result must match OpenSSL's own
  // HMAC.
  const std::vector<Caso> casos = {{dgstSHA1, EVP_sha1()}, {dgstSHA256, EVP_sha256()}, {dgstSHA512, EVP_sha512()}};
  // Keys shorter than, equal to and longer than 64 and 128 bytes.
  const std::vector<std::string> chaves = {"chave", std::string(64, 'k'), std::string(100, 'k'),
                                           std::string(128, 'k'), std::string(200, 'k')};
  for (const auto& c : casos) {
    for (const auto& chave : chaves) {
      SCOPED_TRACE(SSLDgstParaTexto(c.dgst) + " chave de " + std::to_string(chave.size()));
      const std::string dados = "mensagem a autenticar";
      unsigned char esperado[EVP_MAX_MD_SIZE];
      unsigned int n = 0;
      HMAC(c.md, chave.data(), static_cast<int>(chave.size()), reinterpret_cast<const unsigned char*>(dados.data()),
           dados.size(), esperado, &n);
      EXPECT_EQ(ssl.CalcHMAC(dados, chave, c.dgst), std::string(reinterpret_cast<char*>(esperado), n));
    }
  }
}

TEST_F(FachadaSSL, CNPJDoDocumentoComparadoPelaRaiz) {
  CarregarPFX();  // certificate of 11222333000181
  // Punctuation is ignored, and only the first eight digits are compared: 11222333000262 matches a
  // certificate for 11222333000181. An 11-digit CPF is not compared at all.
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11.222.333/0001-81"));
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11222333000262"));  // another branch of the same company
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("12345678909"));     // a CPF is never compared
  EXPECT_EQ(MensagemDe([&] { ssl.ValidarCNPJCertificado("99888777000100"); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  // 11222333000199 fails its check digits, so it is rejected with a prefix of its own rather than
  // reported as a different CNPJ.
  EXPECT_EQ(MensagemDe([&] { ssl.ValidarCNPJCertificado("11222333000199"); }).rfind("Erro CNPJ Documento: ", 0),
            0u);
}

TEST_F(FachadaSSL, ValidarExigeSchemaExistente) {
  ssl.SetSSLXmlSignLib(xsLibXml2);
  std::string msg = "antiga";
  // An empty schema path and a missing schema file each throw, each with its own message.
  EXPECT_EQ(MensagemDe([&] { ssl.Validar("<a/>", "", msg); }), "Arquivo de Schema não especificado");
  EXPECT_EQ(MensagemDe([&] { ssl.Validar("<a/>", "/nao/existe.xsd", msg); }),
            "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado");
}

TEST_F(FachadaSSL, AntesDeAssinarQueAlteraOTextoDecide) {
  CarregarPFX();
  ssl.SetSSLXmlSignLib(xsLibXml2);
  std::string recebidoDoc;
  // The hook receives the XML by reference and the document name. If it changes the text, Assinar
  // returns that text unsigned; if it leaves the text alone, signing goes ahead as usual.
  ssl.AntesDeAssinar = [&](std::string& xml, const std::string& doc, const std::string&, const std::string&,
                           const std::string&, const std::string&) {
    recebidoDoc = doc;
    if (xml.find("<trocar/>") != std::string::npos) xml = "<assinadoPorFora/>";
  };
  EXPECT_EQ(ssl.Assinar("<raiz><trocar/></raiz>", "raiz", ""), "<assinadoPorFora/>");
  EXPECT_EQ(recebidoDoc, "raiz");

  // A handler that leaves the text alone lets the signer work.
  const std::string assinado = ssl.Assinar(teste::InutilizacaoDeTeste(), "inutNFe", "infInut");
  EXPECT_NE(assinado.find("<SignatureValue>"), std::string::npos);
}

TEST_F(FachadaSSL, DeclaracaoDoChamadorVolta) {
  CarregarPFX();
  ssl.SetSSLXmlSignLib(xsLibXml2);
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  // An XML declaration given by the caller comes back at the start of the signed result, directly
  // followed by the root element.
  EXPECT_EQ(ssl.Assinar(declaracao + teste::InutilizacaoDeTeste(), "inutNFe", "infInut").rfind(declaracao + "<", 0),
            0u);
}

TEST_F(FachadaSSL, CertificadoPublico) {
  ssl.SetSSLCryptLib(cryOpenSSL);
  // An empty string is refused. After a public certificate is loaded, the private one no longer
  // counts as loaded, yet DadosCertificado holds the public certificate's CNPJ. A Base64 text that
  // the loader rejects returns false.
  EXPECT_FALSE(ssl.CarregarCertificadoPublico(""));
  CarregarPFX();
  const std::string der = ssl.DadosCertificado().DERBase64;
  EXPECT_TRUE(ssl.CarregarCertificadoPublico(der));
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.DadosCertificado().CNPJ, "11222333000181");
  EXPECT_FALSE(ssl.CarregarCertificadoPublico("bm8gY2VydA=="));
}

// ---- HTTP ------------------------------------------------------------------------------------

RespostaTLS Responder(std::string corpo, int status = 200) {
  RespostaTLS r;
  r.Status = status;
  // The reason phrase is "OK" only for status 200, and "Erro" for every other status.
  r.Motivo = status == 200 ? "OK" : "Erro";
  r.Corpo = std::move(corpo);
  return r;
}

// Replies by path: /ok, /vazio (empty body), /erro (500), /segura (no reply).
RespostaTLS PorCaminho(const PedidoTLS& p) {
  if (p.Alvo == "/vazio") return Responder("");
  if (p.Alvo == "/erro") return Responder("<Fault/>", 500);
  // Segurar makes the server keep the connection open without replying, so the client has to time
  // out.
  if (p.Alvo == "/segura") {
    RespostaTLS r;
    r.acao = RespostaTLS::Acao::Segurar;
    return r;
  }
  return Responder("resposta");
}

void ConfigurarEnvioOpenSSL(TDFeSSL& ssl) {
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(httpOpenSSL);
  ssl.SetArquivoPFX(Pki().cnpj.pfx);
  ssl.SetSenha(PKITeste::kSenha);
  ssl.CAFile = Pki().caPem;
}

// A clock that moves only when the facade sleeps.
struct RelogioFalso {
  std::chrono::steady_clock::time_point agora{};
  int pausas = 0;
  void Instalar(TDFeSSL& ssl) {
    ssl.Agora = [this] { return agora; };
    // Each sleep advances the fake time by exactly the requested amount, then yields for 1 ms of
    // real time so the worker thread can progress.
    ssl.Dormir = [this](std::chrono::milliseconds d) {
      ++pausas;
      agora += d;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
  }
};

bool Esperar(const std::function<bool()>& condicao) {
  // Polls up to 5000 times at 2 ms intervals, about ten seconds, and returns the condition's final
  // value.
  for (int i = 0; i < 5000 && !condicao(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return condicao();
}

TEST_F(FachadaSSL, TransporteEscolhidoPelaBiblioteca) {
  EXPECT_EQ(ssl.SSLHttpClass().NomeClasse(), "TDFeSSLHttpClass");
  ssl.UseCertificateHTTP = false;
  // The bare transport sends nothing: the send fails with status 0.
  EXPECT_EQ(MensagemDe([&] { ssl.Enviar("<a/>", "https://h.br/ws?token=abc", ""); }),
            "Erro Interno: 0\r\nErro HTTP: 0\r\nURL: https://h.br/ws?token=***\r\n\r\n");
  EXPECT_EQ(ssl.Enviar("<a/>", "https://h.br/ws", "", "", "", false), "");
  // Each of these library values keeps its own setting but uses the same OpenSSL-based transport
  // class. httpNone and Clear return to the base class.
  for (TSSLHttpLib lib : {httpWinINet, httpWinHttp, httpOpenSSL, httpIndy}) {
    ssl.SetSSLHttpLib(lib);
    EXPECT_EQ(ssl.SSLHttpLib(), lib);
    EXPECT_EQ(ssl.SSLHttpClass().NomeClasse(), "TDFeHttpOpenSSL");
  }
  ssl.SetSSLHttpLib(httpNone);
  EXPECT_EQ(ssl.SSLHttpClass().NomeClasse(), "TDFeSSLHttpClass");
  ssl.SetSSLHttpLib(httpWinHttp);
  ssl.Clear();
  EXPECT_EQ(ssl.SSLHttpLib(), httpNone);
  EXPECT_EQ(ssl.SSLHttpClass().NomeClasse(), "TDFeSSLHttpClass");

  // An empty XML, an empty URL or a null facade makes the send thread constructor throw.
  for (const auto& caso : {std::pair<std::string, std::string>{"", "https://h.br"}, {"<a/>", ""}}) {
    EXPECT_EQ(MensagemDe([&] { TDFeSendThread t(&ssl, caso.first, caso.second, "", ""); }),
              "TDFeSendThread, parâmetros inválidos");
  }
  EXPECT_EQ(MensagemDe([&] { TDFeSendThread t(nullptr, "<a/>", "https://h.br", "", ""); }),
            "TDFeSendThread, parâmetros inválidos");
}

TEST_F(FachadaSSL, EnvioEmThread) {
  ServidorTLSTeste servidor(teste::OpcoesDaPki(), PorCaminho);
  ConfigurarEnvioOpenSSL(ssl);
  ssl.TimeOutPorThread = true;
  ssl.TimeOut = 18000;

  // Sends that end on their own wait on the real clock: a loaded machine may
  // take more than a second for the handshake.
  // No Authorization travels from a send thread, and status codes are always checked.
  EXPECT_EQ(ssl.Enviar("<a/>", servidor.URL("/ok"), "urn:a", "", "Bearer x"), "resposta");
  EXPECT_FALSE(servidor.Pedidos().back().Posicao("Authorization") >= 0);
  EXPECT_EQ(MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL("/erro"), "", "", "", false); })
                .rfind("Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 500\r\n", 0),
            0u);
  // An empty body counts as no reply and ends in the timeout message.
  EXPECT_EQ(MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL("/vazio"), ""); }),
            "Timeout - Não foi possível obter a resposta do servidor");

  // A server that never answers: the wait ends at the whole seconds of TimeOut,
  // counted on a clock that moves only when the facade sleeps.
  RelogioFalso relogio;
  relogio.Instalar(ssl);
  EXPECT_EQ(MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL("/segura"), ""); }),
            "Timeout - Não foi possível obter a resposta do servidor");
  // With a TimeOut of 18000 ms, that is 18 whole seconds, the wait on the fake clock takes exactly
  // 361 pauses. The server then sees the abandoned connection.
  EXPECT_EQ(relogio.pausas, 361);
  EXPECT_TRUE(Esperar([&] { return servidor.Desistencias() == 1; }));

  // 999 ms are 0 whole seconds: one pause, then the worker is aborted.
  ssl.TimeOut = 999;
  relogio.pausas = 0;
  EXPECT_EQ(MensagemDe([&] { ssl.Enviar("<a/>", servidor.URL("/segura"), ""); }),
            "Timeout - Não foi possível obter a resposta do servidor");
  EXPECT_LE(relogio.pausas, 1);

  // The abandoned worker gave the lock back: a plain send goes through.
  ssl.TimeOutPorThread = false;
  // The send after the abort succeeds, which shows the aborted worker released the lock that sends
  // share.
  EXPECT_EQ(ssl.Enviar("<a/>", servidor.URL("/ok"), ""), "resposta");
}

TEST_F(FachadaSSL, ThreadAbandonadaSobreviveAFachada) {
  ServidorTLSTeste servidor(teste::OpcoesDaPki(), PorCaminho);
  {
    TDFeSSL local;
    ConfigurarEnvioOpenSSL(local);
    local.TimeOutPorThread = true;
    local.TimeOut = 999;
    // The one pause lasts until the request reached the server.
    std::chrono::steady_clock::time_point agora{};
    local.Agora = [&] { return agora; };
    // The single pause lasts until the server has the request, so the timeout and the abort come
    // only after the request went out.
    local.Dormir = [&](std::chrono::milliseconds d) {
      servidor.EsperarPedidos(1);
      agora += d;
    };
    EXPECT_EQ(MensagemDe([&] { local.Enviar("<a/>", servidor.URL("/segura"), ""); }),
              "Timeout - Não foi possível obter a resposta do servidor");
  }
  // The worker outlives the facade and ends on the abort it was given.
  EXPECT_TRUE(Esperar([&] { return servidor.Desistencias() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

class CertificadoDeURL : public FachadaSSL {
 protected:
  void SetUp() override {
    // Each test gets its own temporary folder, and the cache path lies in a subfolder that does
    // not exist yet, so the download has to create it.
    pasta = teste::PastaTemporaria();
    cache = pasta + "/sub/cache.pfx";
    servido = teste::LerArquivo(Pki().cnpj.pfx);
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLHttpLib(httpWinHttp);
    ssl.CAFile = Pki().caPem;
    ssl.SetSenha(PKITeste::kSenha);
  }
  void TearDown() override { std::filesystem::remove_all(pasta); }

  void Apontar(TDFeSSL& s, const std::string& url) {
    s.SetArquivoPFX(cache);
    s.SetURLPFX(url);
  }

  std::string pasta, cache, servido;
  // The handler serves the current contents of servido, so changing that field changes what the
  // next download receives.
  ServidorTLSTeste servidor{teste::OpcoesDaPki(false), [this](const PedidoTLS& p) {
                              if (p.Alvo == "/404") return Responder("não há", 404);
                              if (p.Alvo == "/lixo") return Responder("isto não é um PKCS#12");
                              return Responder(servido);
                            }};
};

TEST_F(CertificadoDeURL, BaixadoPorHTTPSEGuardadoSoParaOUsuario) {
  Apontar(ssl, servidor.URL("/cert.pfx"));
  ssl.CarregarCertificado();
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
  EXPECT_TRUE(ssl.UseCertificateHTTP);
  ASSERT_EQ(servidor.Pedidos().size(), 1u);
  // The download does not present a client certificate.
  EXPECT_EQ(servidor.Pedidos()[0].CertificadoCliente, "");  // the download goes without a client certificate
  EXPECT_EQ(teste::LerArquivo(cache), servido);
  struct stat st {};
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  // The cache is written with mode 0600, and the subfolder holds only that file, with nothing left
  // behind.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta + "/sub"), {}), 1);

  // A cache whose certificate is valid for more than 15 days is used as it is.
  TDFeSSL outra;
  outra.SetSSLCryptLib(cryOpenSSL);
  outra.SetSSLHttpLib(httpWinHttp);
  outra.SetSenha(PKITeste::kSenha);
  // This facade has no CAFile, yet it loads from the cache, because the cached certificate is
  // valid for more than 15 days; the server's request count stays at one.
  Apontar(outra, servidor.URL("/cert.pfx"));
  outra.CarregarCertificado();
  EXPECT_EQ(outra.CertCNPJ(), "11222333000181");
  EXPECT_EQ(servidor.Pedidos().size(), 1u);

  // A certificate that opens without a password is not kept on disk.
  const std::string semSenha = pasta + "/semsenha.pfx";
  ASSERT_EQ(teste::Executar("openssl pkcs12 -export -inkey " + Pki().cnpj.chave + " -in " + Pki().cnpj.pem +
                            " -out " + semSenha + " -passout pass:"),
            0);
  servido = teste::LerArquivo(semSenha);
  std::filesystem::remove_all(pasta + "/sub");
  TDFeSSL aberta;
  aberta.SetSSLCryptLib(cryOpenSSL);
  aberta.SetSSLHttpLib(httpWinHttp);
  aberta.CAFile = Pki().caPem;
  Apontar(aberta, servidor.URL("/cert.pfx"));
  aberta.CarregarCertificado();
  EXPECT_EQ(aberta.CertCNPJ(), "11222333000181");
  // A PFX that opens without a password loads, but it is not written to the cache.
  EXPECT_FALSE(std::filesystem::exists(cache));
}

TEST_F(CertificadoDeURL, CacheVencidoEFalhas) {
  auto cacheVencido = [&] {
    std::filesystem::create_directories(pasta + "/sub");
    teste::GravarArquivo(cache, teste::LerArquivo(Pki().vencido.pfx));
    // The expired certificate's cache gets a write time 72 hours in the past, so it counts as
    // written before today.
    std::filesystem::last_write_time(cache, std::filesystem::file_time_type::clock::now() - std::chrono::hours(72));
  };
  // An expired cache written before today is downloaded again, compared by
  // CNPJ and replaced, with either crypto back-end.
  for (TSSLCryptLib lib : {cryOpenSSL, cryWinCrypt}) {
    cacheVencido();
    TDFeSSL s;
    s.SetSSLCryptLib(lib);
    s.SetSSLHttpLib(httpWinHttp);
    s.CAFile = Pki().caPem;
    s.SetSenha(PKITeste::kSenha);
    Apontar(s, servidor.URL("/cert.pfx"));
    s.CarregarCertificado();
    EXPECT_EQ(s.CertNumeroSerie(), Pki().cnpj.serie) << lib;
    EXPECT_EQ(teste::LerArquivo(cache), servido);
  }

  struct Caso {
    std::string caminho, pfx, mensagem;
  };
  const std::string base = "https://127.0.0.1:" + std::to_string(servidor.Porta());
  // Each failure has its own message: a certificate with a different CNPJ, an HTTP 404, and a body
  // that is not a PKCS#12. In each case UseCertificateHTTP stays true and nothing is loaded.
  const std::vector<Caso> casos = {
      {"/cert.pfx", Pki().cpf.pfx, "CNPJ do Certificado obtido de " + base + "/cert.pfx é diferente do CNPJ atual"},
      {"/404", Pki().cnpj.pfx, "Http erro 404, baixando Certificado de " + base + "/404"},
      {"/lixo", Pki().cnpj.pfx, "Certificado obtido de " + base + "/lixo é inválido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    cacheVencido();
    servido = teste::LerArquivo(c.pfx);
    TDFeSSL s;
    s.SetSSLCryptLib(cryOpenSSL);
    s.SetSSLHttpLib(httpWinHttp);
    s.CAFile = Pki().caPem;
    s.SetSenha(PKITeste::kSenha);
    Apontar(s, base + c.caminho);
    EXPECT_EQ(MensagemDe([&] { s.CarregarCertificado(); }), c.mensagem);
    EXPECT_TRUE(s.UseCertificateHTTP);
    EXPECT_FALSE(s.CertificadoLido());
  }

  // Only a verified HTTPS connection may bring the private key.
  const std::size_t antes = servidor.Pedidos().size();
  TDFeSSL s;
  s.SetSSLCryptLib(cryOpenSSL);
  s.SetSSLHttpLib(httpWinHttp);
  // A plain http URL is refused before connecting. Without a CAFile the TLS verification fails
  // with error 60. Neither case reaches the server, so the request count does not change.
  s.SetURLPFX("http://127.0.0.1:" + std::to_string(servidor.Porta()) + "/cert.pfx");
  EXPECT_NE(MensagemDe([&] { s.CarregarCertificado(); }).find("recusado: o download exige HTTPS"), std::string::npos);
  TDFeSSL semCA;
  semCA.SetSSLCryptLib(cryOpenSSL);
  semCA.SetSSLHttpLib(httpWinHttp);
  semCA.SetURLPFX(servidor.URL("/cert.pfx"));
  EXPECT_NE(MensagemDe([&] { semCA.CarregarCertificado(); }).find("Erro: 60 - "), std::string::npos);
  EXPECT_EQ(servidor.Pedidos().size(), antes);
}

}  // namespace
}  // namespace vizu
