/*
 * Tests the folder-backed certificate store that TDFeSSL uses with cryWinCrypt, where PKCS#12
 * files in a folder act as the store and a secrets file maps each serial to its password. The
 * fixture copies the test certificates into a temporary "store/My" folder, writes the secrets file
 * with mode 0600, points ssl.Repositorio at both and selects cryWinCrypt. Each test then picks a
 * certificate by serial, by raw PFX bytes or through the selection dialog, and checks the loaded
 * data, listing, hashing or exported PFX. Failures are checked by the exact text
 * MensagemDeFalhaDFe returns, and fingerprint and PFX contents are checked with the openssl
 * command.
 */
#include "webservices/security/VIZuDFeWinCrypt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/util/VIZuUtilDateTime.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

using teste::Pki;
using teste::PKITeste;

using teste::MensagemDeFalhaDFe;

// A store folder holding the four test certificates (one file named after
// its serial, the others not) and a secrets file with their passwords.
class StoreDeCertificados : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary folder, so the store and secrets file never carry changes
  // from one test into the next.
  void SetUp() override {
    pasta = teste::PastaTemporaria();
    namespace fs = std::filesystem;
    fs::create_directories(pasta + "/store/My");
    // Only the CNPJ certificate's file is named after its serial. The other files have arbitrary
    // names and use the .p12, .pfx and upper-case .PFX spellings, so the tests also cover
    // certificates whose file name says nothing of their serial.
    fs::copy_file(Pki().cnpj.pfx, pasta + "/store/My/" + Pki().cnpj.serie + ".pfx");
    fs::copy_file(Pki().cpf.pfx, pasta + "/store/My/pessoa.p12");
    fs::copy_file(Pki().vencido.pfx, pasta + "/store/My/vencido.pfx");
    fs::copy_file(Pki().legado.pfx, pasta + "/store/My/legado.PFX");
    // A file in the folder that is not a certificate; ListaSemTipo expects four entries, so this
    // file must not appear in the listing.
    teste::GravarArquivo(pasta + "/store/My/leia-me.txt", "não é certificado");
    std::string senhas = "# serie=senha\n";
    // Lines end in CRLF and the file opens with a comment line, so the secrets reader must skip
    // '#' lines and drop the trailing '\r' from each password.
    for (const auto* c : {&Pki().cnpj, &Pki().cpf, &Pki().vencido, &Pki().legado}) {
      senhas += c->serie + "=" + PKITeste::kSenha + "\r\n";
    }
    GravarSenhas(senhas);
    // The store root is "store", not "store/My", so the "My" subfolder is found from StoreName
    // under that root.
    ssl.Repositorio.Pasta = pasta + "/store";
    ssl.Repositorio.ArquivoSenhas = pasta + "/senhas";
    ssl.SetSSLCryptLib(cryWinCrypt);
  }
  void TearDown() override { std::filesystem::remove_all(pasta); }

  // The default 0600 is the only mode the tests expect the reader to accept; FalhasDeCarga passes
  // 0644 to see the refusal.
  void GravarSenhas(const std::string& texto, mode_t modo = 0600) {
    teste::GravarArquivo(pasta + "/senhas", texto);
    ::chmod((pasta + "/senhas").c_str(), modo);
  }

  std::string pasta;
  TDFeSSL ssl;
};

TEST_F(StoreDeCertificados, CarregaPelaSerieEmMaiusculas) {
  std::string serie = Pki().cnpj.serie;
  // The serial is lowercased and split by a space, yet the certificate must still load and
  // NumeroSerie must come back upper-case, so the lookup has to ignore case and spaces.
  for (auto& c : serie) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ssl.SetNumeroSerie(serie.substr(0, 4) + " " + serie.substr(4));
  ssl.CarregarCertificado();

  const TDadosCertificado& d = ssl.DadosCertificado();
  EXPECT_EQ(d.NumeroSerie, "0A1B2C3D4E5F60");  // leading zero digit kept
  EXPECT_EQ(d.CNPJ, "11222333000181");
  EXPECT_EQ(d.RazaoSocial, "EMPRESA TESTE LTDA");
  EXPECT_EQ(d.Certificadora, "AC VIZU TESTE");
  EXPECT_EQ(d.Tipo, tpcA1);
  // DataVenc counts in days, so Now() + 730 is two years ahead; the tolerance of 2.0 absorbs the
  // time between generating the certificate and running the test.
  EXPECT_NEAR(d.DataVenc, Now() + 730, 2.0);
  EXPECT_FALSE(d.DERBase64.empty());

  std::string saida;
  ASSERT_EQ(teste::Executar("openssl x509 -noout -fingerprint -sha1 -in " + Pki().cnpj.pem, &saida), 0);
  std::string esperado;
  // openssl prints the fingerprint as a name, '=', and colon-separated hex pairs. Keeping only hex
  // digits after '=' turns "AB:CD" into "ABCD" and drops the trailing newline.
  for (char c : saida.substr(saida.find('=') + 1)) {
    if (std::isxdigit(static_cast<unsigned char>(c))) esperado += c;
  }
  EXPECT_EQ(d.ThumbPrint, esperado);
}

TEST_F(StoreDeCertificados, DadosDeCadaCertificado) {
  struct Caso {
    const teste::CertificadoTeste* cert;
    std::string documento;
    std::string razao;
    int anoVencimento;  // 0: two years from now
  };
  const std::vector<Caso> casos = {
      {&Pki().cpf, "12345678909", "FULANO DE TAL", 0},  // CPF only in the alternative name
      {&Pki().vencido, "11222333000181", "EMPRESA VENCIDA LTDA", 2021},
      {&Pki().legado, "11222333000181", "EMPRESA LEGADA LTDA", 0},  // old PKCS#12 ciphers
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.razao);
    // Nothing calls CarregarCertificado here; each Cert* getter is expected to return the data of
    // the certificate named by the serial just set.
    ssl.SetNumeroSerie(c.cert->serie);
    // For the e-CPF, CertCNPJ returns the 11-digit CPF found in the alternative name.
    EXPECT_EQ(ssl.CertCNPJ(), c.documento);
    EXPECT_EQ(ssl.CertRazaoSocial(), c.razao);
    EXPECT_EQ(ssl.CertNumeroSerie(), c.cert->serie);
    int ano = 0, mes = 0, dia = 0;
    // DecodeDate splits the date value into year, month and day, and only the year matters for the
    // expired certificate.
    DecodeDate(ssl.CertDataVenc(), ano, mes, dia);
    if (c.anoVencimento != 0) {
      // 2021-01-01 00:00 UTC is still 2020-12-31 in Brazil.
      EXPECT_TRUE(ano == c.anoVencimento || (ano == c.anoVencimento - 1 && mes == 12 && dia == 31)) << ano;
    } else {
      EXPECT_NEAR(ssl.CertDataVenc(), Now() + 730, 2.0);
    }
  }
}

TEST_F(StoreDeCertificados, FalhasDeCarga) {
  // An unknown serial fails with the serial quoted, and CertificadoLido must stay false
  // afterwards.
  ssl.SetNumeroSerie("DEADBEEF");
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }), "Certificado Série: \"DEADBEEF\", não encontrado!");
  EXPECT_FALSE(ssl.CertificadoLido());

  // A wrong password for the file named after the serial.
  GravarSenhas(Pki().cnpj.serie + "=errada\n");
  // The file named after this serial exists, so a wrong password must surface as a password error,
  // not as "not found".
  ssl.SetNumeroSerie(Pki().cnpj.serie);
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }),
            "PFXDataToCertContextWinApi: Senha informada está errada");

  // A secrets file others can read is refused.
  GravarSenhas(Pki().cnpj.serie + "=" + PKITeste::kSenha + "\n", 0644);
  // Only the mention of 0600 is checked, since the rest of the message includes the file path.
  EXPECT_NE(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }).find("0600"), std::string::npos);

  ssl.StoreName = "Outro";
  // Writing an empty secrets file at the default 0600 clears the earlier refusal, so the next
  // error comes from the store itself. With the default StoreLocation, the location prints as 2.
  GravarSenhas("");
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }), "TDFeWinCrypt. Erro ao abrir StoreName: Outro Location: 2");

  // A smart-card location is refused with a message that names A3 support.
  ssl.StoreLocation = slSmartCard;
  EXPECT_NE(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }).find("A3 (cartão inteligente ou token) não suportado"),
            std::string::npos);
}

TEST_F(StoreDeCertificados, SenhaErradaEmArquivoDeOutroNome) {
  // The e-CPF's file is not named after its serial; the other files open
  // with their own passwords and are known to be other certificates.
  std::string senhas = Pki().cpf.serie + "=errada\n";
  // Only the e-CPF's password is wrong. The other three files open and prove to hold other
  // serials, so the search ends with the password error rather than "not found".
  for (const auto* c : {&Pki().cnpj, &Pki().vencido, &Pki().legado})
    senhas += c->serie + "=" + PKITeste::kSenha + "\n";
  GravarSenhas(senhas);
  ssl.SetNumeroSerie(Pki().cpf.serie);
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }),
            "PFXDataToCertContextWinApi: Senha informada está errada");
  EXPECT_FALSE(ssl.CertificadoLido());
}

// Counts the certificates of a PKCS#12 file with the openssl command.
int CertificadosNoPFXEmBytes(const std::string& pfx, const std::string& senha) {
  const std::string pasta = teste::PastaTemporaria();
  const std::string arquivo = pasta + "/c.pfx";
  teste::GravarArquivo(arquivo, pfx);
  std::string saida;
  const int rc =
      teste::Executar("openssl pkcs12 -in '" + arquivo + "' -nokeys -passin 'pass:" + senha + "'", &saida);
  std::filesystem::remove_all(pasta);
  if (rc != 0) return -1;
  int n = 0;
  // The ++k after each hit restarts the search one character past the header just found, so each
  // header is counted once.
  for (std::size_t k = 0; (k = saida.find("-----BEGIN CERTIFICATE-----", k)) != std::string::npos; ++k) ++n;
  return n;
}

TEST_F(StoreDeCertificados, CadeiaDoStoreSaiNoPFX) {
  std::filesystem::copy_file(Pki().cadeia.pfx, pasta + "/store/My/empresa-cadeia.pfx");
  GravarSenhas(Pki().cadeia.serie + "=" + PKITeste::kSenha + "\n");
  ssl.SetNumeroSerie(Pki().cadeia.serie);
  // The store copy of this certificate brings two chain certificates, both through the facade and
  // through the TDFeWinCrypt object itself.
  EXPECT_EQ(ssl.CertCadeiaDER().size(), 2u);
  EXPECT_EQ(static_cast<TDFeWinCrypt&>(ssl.SSLCryptClass()).Cadeia().size(), 2u);
  // The PFX handed to the TLS client carries the chain too.
  ssl.SetSenha("nova senha");
  // The exported PFX is re-protected with the new password and holds three certificates: the two
  // of the chain plus the signing certificate.
  EXPECT_EQ(CertificadosNoPFXEmBytes(ssl.SSLCryptClass().CertPFXData(), "nova senha"), 3);
}

TEST_F(StoreDeCertificados, PFXEmBytes) {
  // Bytes that are not PKCS#12 at all give the "not valid" error, which differs from the
  // wrong-password error that follows.
  ssl.SetDadosPFX("isto não é um PFX");
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }),
            "PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
  // The legacy file uses old PKCS#12 ciphers. With the right password it loads from bytes alone,
  // without the store.
  ssl.SetDadosPFX(teste::LerArquivo(Pki().legado.pfx));
  ssl.SetSenha("errada");
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }),
            "PFXDataToCertContextWinApi: Senha informada está errada");
  ssl.SetSenha(PKITeste::kSenha);
  ssl.CarregarCertificado();
  EXPECT_EQ(ssl.CertNumeroSerie(), Pki().legado.serie);
}

TEST_F(StoreDeCertificados, ListaSemTipo) {
  // Listing reports Tipo as unknown for every entry, while the selected certificate in
  // SelecaoPeloDialogo reports tpcA1 once loaded.
  ssl.LerCertificadosStore();
  const TListaCertificados& lista = ssl.ListaCertificados();
  ASSERT_EQ(lista.Count(), 4);
  std::vector<std::string> series;
  for (int i = 0; i < lista.Count(); ++i) {
    series.push_back(lista[i].NumeroSerie);
    EXPECT_EQ(lista[i].Tipo, tpcDesconhecido);
  }
  // Store order is file-name order.
  EXPECT_EQ(series, (std::vector<std::string>{Pki().cnpj.serie, Pki().legado.serie, Pki().cpf.serie,
                                              Pki().vencido.serie}));
}

TEST_F(StoreDeCertificados, SelecaoPeloDialogo) {
  // Without a DialogoCertificado callback, selection is refused by name of the crypt class.
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.SelecionarCertificado(); }),
            "\"SelecionarCertificado\" não suportado em: TDFeWinCrypt");

  // A dialog returning -1 means nothing was chosen: the result is an empty serial and no
  // certificate is loaded.
  ssl.DialogoCertificado = [](const TListaCertificados&) { return -1; };
  EXPECT_EQ(ssl.SelecionarCertificado(), "");
  EXPECT_FALSE(ssl.CertificadoLido());

  // The dialog returns an index into the list it receives. Here it picks the entry whose CNPJ
  // field holds the e-CPF's CPF, and that certificate's serial becomes the facade's serial.
  ssl.DialogoCertificado = [](const TListaCertificados& lista) {
    for (int i = 0; i < lista.Count(); ++i) {
      if (lista[i].CNPJ == "12345678909") return i;
    }
    return -1;
  };
  EXPECT_EQ(ssl.SelecionarCertificado(), Pki().cpf.serie);
  EXPECT_TRUE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.NumeroSerie(), Pki().cpf.serie);
  EXPECT_EQ(ssl.CertTipo(), tpcA1);
}

TEST_F(StoreDeCertificados, HashesPeloStore) {
  ssl.SetNumeroSerie(Pki().cnpj.serie);
  // A plain SHA-512 digest would be 64 bytes; 256 bytes is the size of an RSA signature with a
  // 2048-bit key, so the final true asks for a signature. ValidarHash with the same flag checks it
  // against the certificate.
  const std::string assinatura = ssl.CalcHash(std::string_view("dados"), dgstSHA512, outBinary, true);
  EXPECT_EQ(assinatura.size(), 256u);
  EXPECT_TRUE(ssl.ValidarHash(std::string_view("dados"), dgstSHA512, assinatura, true));
  // rfind with position 0 tests only for a prefix, because text after "erro: $" is not fixed.
  EXPECT_NE(MensagemDeFalhaDFe([&] { ssl.CalcHash(std::string_view("dados"), dgstRMD160); })
                .rfind("Digest dgstRMD160 não suportado em TDFeWinCrypt , erro: $", 0),
            std::string::npos);

  // The certificate and key go out as PFX bytes protected by the facade's
  // password.
  ssl.SetSenha("nova senha");
  // The certificate and key are exported as PFX bytes and read by a second facade on the OpenSSL
  // backend, using the same password.
  auto& crypt = ssl.SSLCryptClass();
  const std::string pfx = crypt.CertPFXData();
  TDFeSSL outra;
  outra.SetSSLCryptLib(cryOpenSSL);
  outra.SetDadosPFX(pfx);
  outra.SetSenha("nova senha");
  EXPECT_EQ(outra.CertNumeroSerie(), Pki().cnpj.serie);
}

// A file copied straight into the certificate folder belongs to the user's
// personal store, beside the files of its "My" subfolder; other stores and
// the machine's stores keep to their own folder.
TEST_F(StoreDeCertificados, PastaDosCertificadosEhDoStorePessoal) {
  namespace fs = std::filesystem;
  // The CNPJ file moves from "store/My" up to the "store" root.
  fs::rename(pasta + "/store/My/" + Pki().cnpj.serie + ".pfx", pasta + "/store/" + Pki().cnpj.serie + ".pfx");
  ssl.SetNumeroSerie(Pki().cnpj.serie);
  ssl.CarregarCertificado();
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
  ssl.LerCertificadosStore();
  // Still four: the root's file counts as part of the personal store together with the three left
  // in My.
  EXPECT_EQ(ssl.ListaCertificados().Count(), 4);
  ssl.DescarregarCertificado();

  // Without the subfolder the folder alone is the store.
  fs::remove_all(pasta + "/store/My");
  // With My gone, the root alone is searched and the certificate is found there.
  ssl.SetNumeroSerie(Pki().cnpj.serie);
  ssl.CarregarCertificado();
  EXPECT_EQ(ssl.CertNumeroSerie(), Pki().cnpj.serie);
  ssl.DescarregarCertificado();

  ssl.StoreLocation = slLocalMachine;
  // The machine location does not search the user root, so opening its My folder fails; this
  // location prints as 1.
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }), "TDFeWinCrypt. Erro ao abrir StoreName: My Location: 1");
  ssl.StoreLocation = slCurrentUser;
  // "Outro" exists but is empty, and the user root is not searched for a store other than "My", so
  // the result is "not found".
  fs::create_directories(pasta + "/store/Outro");
  ssl.StoreName = "Outro";
  EXPECT_EQ(MensagemDeFalhaDFe([&] { ssl.CarregarCertificado(); }),
            "Certificado Série: \"" + Pki().cnpj.serie + "\", não encontrado!");
}

TEST_F(StoreDeCertificados, ArquivoSenhasPadraoVemDoAmbiente) {
  // crypt is built before Repositorio is cleared and before the environment is set, and it still
  // follows both, so it reads the facade's settings and the environment at each call.
  TDFeWinCrypt crypt(ssl);
  ssl.Repositorio = {};
  ::setenv("VIZU_CERT_DIR", "/raiz/certs", 1);
  ::setenv("VIZU_CERT_SECRETS", "/raiz/senhas", 1);
  // For the current user the store is "<dir>/My" and then "<dir>" itself. For the machine it is
  // only "<dir>/maquina/My", with no fallback to the root.
  EXPECT_EQ(crypt.PastaStore(), "/raiz/certs/My");
  EXPECT_EQ(crypt.PastasStore(), (std::vector<std::string>{"/raiz/certs/My", "/raiz/certs"}));
  EXPECT_EQ(crypt.ArquivoSenhas(), "/raiz/senhas");
  ssl.StoreLocation = slLocalMachine;
  EXPECT_EQ(crypt.PastaStore(), "/raiz/certs/maquina/My");
  EXPECT_EQ(crypt.PastasStore(), (std::vector<std::string>{"/raiz/certs/maquina/My"}));
  ::unsetenv("VIZU_CERT_DIR");
  ::unsetenv("VIZU_CERT_SECRETS");
}

}  // namespace
}  // namespace vizu
