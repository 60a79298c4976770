// The document-neutral configuration tree: library presets, forwarding to
// the owner's security facade, folder composition, the service-address
// text, and INI files of the older format (secrets in clear or scrambled).
#include "webservices/configuration/VIZuDFeConfiguracoes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/base/VIZuDFeException.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

using teste::MensagemDe;
using teste::TDonoTeste;
using Configuracao = teste::TesteComRaiz;

// Each preset selects the crypt, HTTP and XML-signing libraries together. The loop checks every
// listed preset, including libNone setting all three to none, and the streamed number identifies
// the failing preset.
TEST_F(Configuracao, PresetsEscolhemAsTresBibliotecasEVoltamDelas) {
  struct Caso {
    TSSLLib lib;
    TSSLCryptLib crypt;
    TSSLHttpLib http;
    TSSLXmlSignLib xml;
  };
  const Caso casos[] = {
      {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},          {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
      {libCapicomSoap, cryCapicom, httpIndy, xsMsXmlCapicom},    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
      {libNone, cryNone, httpNone, xsNone},
  };
  // One object is reused across the rows, so each row also proves that a preset overwrites the
  // three choices left by the previous row.
  TConfiguracoes conf;
  for (const auto& c : casos) {
    conf.Geral().SetSSLLib(c.lib);
    EXPECT_EQ(conf.Geral().SSLLib(), c.lib);
    EXPECT_EQ(conf.Geral().SSLCryptLib(), c.crypt) << int(c.lib);
    EXPECT_EQ(conf.Geral().SSLHttpLib(), c.http) << int(c.lib);
    EXPECT_EQ(conf.Geral().SSLXmlSignLib(), c.xml) << int(c.lib);
  }
  // libCustom leaves the libraries alone.
  conf.Geral().SetSSLLib(libOpenSSL);
  // Set right after libOpenSSL, libCustom must leave the crypt library at cryOpenSSL, so choosing
  // libCustom never resets the three.
  conf.Geral().SetSSLLib(libCustom);
  EXPECT_EQ(conf.Geral().SSLCryptLib(), cryOpenSSL);

  // One library at a time: the preset follows the three.
  TConfiguracoes outra;
  // Changing only the crypt library of a fresh object leaves a triple that matches no preset row,
  // so SSLLib reads back libCustom.
  outra.Geral().SetSSLCryptLib(cryWinCrypt);
  EXPECT_EQ(outra.Geral().SSLLib(), libCustom);
  outra.Geral().SetSSLHttpLib(httpWinHttp);
  outra.Geral().SetSSLXmlSignLib(xsLibXml2);
  // Once crypt, HTTP and signing equal the libWinCrypt row, SSLLib is recognised as that preset
  // again; changing the HTTP library alone then breaks the match.
  EXPECT_EQ(outra.Geral().SSLLib(), libWinCrypt);
  outra.Geral().SetSSLHttpLib(httpOpenSSL);
  EXPECT_EQ(outra.Geral().SSLLib(), libCustom);
}

// With an owner, each library choice is pushed to the owner's SSL object, which may refuse it by
// throwing. A refused value must not stay stored in the configuration.
TEST_F(Configuracao, LibsRecusadasPeloSSLNaoFicamNaConfiguracao) {
  TDonoTeste dono;
  TConfiguracoes conf(&dono);
  conf.Geral().SetSSLLib(libOpenSSL);
  EXPECT_EQ(dono.ssl.SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(dono.ssl.SSLXmlSignLib(), xsLibXml2);

  EXPECT_THROW(conf.Geral().SetSSLXmlSignLib(xsXmlSec), EVIZuDFeException);
  EXPECT_EQ(conf.Geral().SSLXmlSignLib(), xsLibXml2);
  // A whole preset is refused here: SSLLib and its crypt library keep the OpenSSL values set
  // before.
  EXPECT_THROW(conf.Geral().SetSSLLib(libCapicom), EVIZuDFeException);
  EXPECT_EQ(conf.Geral().SSLLib(), libOpenSSL);
  EXPECT_EQ(conf.Geral().SSLCryptLib(), cryOpenSSL);
  // The preset is still recomputed after the refusal.
  conf.Geral().SetSSLCryptLib(cryWinCrypt);
  EXPECT_EQ(conf.Geral().SSLLib(), libCustom);
  EXPECT_EQ(dono.ssl.SSLCryptLib(), cryWinCrypt);
}

// Every web-service and certificate setter is checked on both sides: the value the configuration
// reports and the copy pushed into dono.ssl.
TEST_F(Configuracao, SettersEncaminhamAoSSLDoDono) {
  TDonoTeste dono;
  TConfiguracoes conf(&dono);
  auto& ws = conf.WebServices();
  ws.SetProxyHost("proxy.local");
  ws.SetProxyPort("3128");
  ws.SetProxyUser("ana");
  ws.SetProxyPass("s3gr3d0");
  ws.SetTimeOut(18000);
  ws.SetTimeOutPorThread(true);
  ws.SetSSLType(LT_all);
  EXPECT_EQ(dono.ssl.ProxyHost, "proxy.local");
  EXPECT_EQ(dono.ssl.ProxyPort, "3128");
  EXPECT_EQ(dono.ssl.ProxyUser, "ana");
  EXPECT_EQ(dono.ssl.ProxyPass, "s3gr3d0");
  EXPECT_EQ(dono.ssl.TimeOut, 18000);
  EXPECT_TRUE(dono.ssl.TimeOutPorThread);
  EXPECT_EQ(dono.ssl.SSLType, LT_all);

  auto& cert = conf.Certificados();
  // The repository is given as a pair, folder first and password file second, mapped to Pasta and
  // ArquivoSenhas in that order.
  cert.SetRepositorio({pasta + "/store", pasta + "/senhas"});
  EXPECT_EQ(dono.ssl.Repositorio.Pasta, pasta + "/store");
  EXPECT_EQ(dono.ssl.Repositorio.ArquivoSenhas, pasta + "/senhas");
  cert.SetSenha("abc");
  EXPECT_EQ(cert.Senha(), "abc");
  EXPECT_EQ(dono.ssl.Senha(), "abc");
  // The serial number is normalised before storing: spaces removed and letters upper-cased, so "
  // 0a1b 2c3d " becomes "0A1B2C3D" in both places.
  cert.SetNumeroSerie(" 0a1b 2c3d ");
  EXPECT_EQ(cert.NumeroSerie(), "0A1B2C3D");
  EXPECT_EQ(dono.ssl.NumeroSerie(), "0A1B2C3D");
  cert.SetArquivoPFX("/x/cert.pfx");
  EXPECT_EQ(dono.ssl.ArquivoPFX(), "/x/cert.pfx");
  // The explicit length 6 keeps the bytes after the embedded zero, so the check passes only if the
  // PFX data travels as a sized byte string rather than being cut at the zero.
  cert.SetDadosPFX(std::string("\x30\x82\0PFX", 6));
  EXPECT_EQ(dono.ssl.DadosPFX(), std::string("\x30\x82\0PFX", 6));
  cert.SetURLPFX("https://127.0.0.1/c.pfx");
  EXPECT_EQ(dono.ssl.URLPFX(), "https://127.0.0.1/c.pfx");
}

// With no owner, the default save folder, schema folder and service INI all sit below pasta +
// "/raiz", and the two folders end with a separator.
TEST_F(Configuracao, PastasPadraoFicamAbaixoDaRaiz) {
  TConfiguracoes conf;
  EXPECT_EQ(conf.Arquivos().PathSalvar(), pasta + "/raiz/Docs/");
  EXPECT_EQ(conf.Arquivos().PathSchemas(), pasta + "/raiz/Schemas/");
  EXPECT_EQ(conf.Arquivos().IniServicos(), pasta + "/raiz/VIZuServicos.ini");
  // Materialised on first reading: a later root does not move them.
  ::setenv("VIZU_ROOT_DIR", "/outra", 1);
  EXPECT_EQ(conf.Arquivos().PathSalvar(), pasta + "/raiz/Docs/");
  // Setting a path trims surrounding spaces and appends a trailing separator: "  /x/y  " becomes
  // "/x/y/".
  conf.Arquivos().SetPathSalvar("  /x/y  ");
  EXPECT_EQ(conf.Arquivos().PathSalvar(), "/x/y/");
}

// GetPath from a fixed base with the separation flags of each case.
TEST_F(Configuracao, ComposicaoDePastas) {
  // The fixed date supplies the year, month and day segments seen in the expected paths.
  const TDateTime data = EncodeDate(2026, 3, 7);
  struct Caso {
    const char* nome;
    bool cnpj, ie, modelo, ano, mes, dia, literal;
    const char* cnpjTexto;
    const char* esperado;  // below the base
    // The order list GetPath must have built from the flags on its first call.
    std::vector<TTagOrdenacaoPath> ordem;
  };
  // Month without year joins into one segment ("202603"), while year with month splits them
  // ("/2026/03"). The masked CNPJ loses its punctuation. With no owner to supply a CNPJ, an empty
  // CNPJ adds no segment, though opCNPJ still enters the order.
  const Caso casos[] = {
      {"cnpj formatado", true, false, true, false, true, false, false, "11.222.333/0001-81",
       "/11222333000181/NFe/202603", {opCNPJ, opModelo, opData}},
      {"cnpj sem máscara", true, false, true, false, true, false, false, "11222333000181",
       "/11222333000181/NFe/202603", {opCNPJ, opModelo, opData}},
      {"ano e mês", false, false, false, true, true, false, false, "", "/2026/03", {opData}},
      {"só ano", false, false, false, true, false, false, false, "", "/2026", {opData}},
      {"mês e dia", false, false, false, false, true, true, false, "", "/202603/07", {opData}},
      {"ano, mês e dia", false, false, false, true, true, true, false, "", "/2026/03/07", {opData}},
      {"ie e literal", false, true, false, false, false, false, true, "", "/123456789/Lit", {opIE, opLiteral}},
      {"cnpj vazio sem dono", true, false, false, false, false, false, false, "", "", {opCNPJ}},
      {"nenhum", false, false, false, false, false, false, false, "", "", {}},
  };
  // A fresh configuration is built per row, because the order list built on the first GetPath call
  // would otherwise carry over into later rows.
  for (const auto& c : casos) {
    TConfiguracoes conf;
    auto& a = conf.Arquivos();
    a.SepararPorCNPJ = c.cnpj;
    a.SepararPorIE = c.ie;
    a.SepararPorModelo = c.modelo;
    a.SepararPorAno = c.ano;
    a.SetSepararPorMes(c.mes);
    a.SetSepararPorDia(c.dia);
    a.AdicionarLiteral = c.literal;
    const std::string base = pasta + "/base";
    // After the base come the literal, the CNPJ text, the IE text (its dots removed, it becomes
    // "123456789"), the date and the model.
    const std::string r = a.GetPath(base, "Lit", c.cnpjTexto, "123.456.789", data, "NFe");
    EXPECT_EQ(r, base + c.esperado) << c.nome;
    // GetPath also creates the directory it returns.
    EXPECT_TRUE(fs::is_directory(r)) << c.nome;
    std::vector<TTagOrdenacaoPath> ordem;
    for (int i = 0; i < a.OrdenacaoPath.Count(); ++i) ordem.push_back(a.OrdenacaoPath.Items(i).Item);
    EXPECT_EQ(ordem, c.ordem) << c.nome;
  }
}

// The order list is filled by the first GetPath call; flags changed later have no effect until the
// list is cleared.
TEST_F(Configuracao, OrdemDasPastasFicaFixaAteSerLimpa) {
  TConfiguracoes conf;
  auto& a = conf.Arquivos();
  a.SetPathSalvar(pasta + "/docs");
  a.SepararPorModelo = true;
  EXPECT_EQ(a.GetPath("", "", "", "", 0, "NFe"), pasta + "/docs/NFe");
  a.SepararPorCNPJ = true;
  // Because SepararPorCNPJ was set after the first call, no CNPJ segment appears.
  EXPECT_EQ(a.GetPath("", "", "11222333000181", "", 0, "NFe"), pasta + "/docs/NFe");
  a.OrdenacaoPath.Clear();
  // After Clear, the next call rebuilds the order from the current flags, which puts the CNPJ
  // before the model.
  EXPECT_EQ(a.GetPath("", "", "11222333000181", "", 0, "NFe"), pasta + "/docs/11222333000181/NFe");
  // An explicit order wins over the flags.
  a.OrdenacaoPath.Clear();
  // A list filled by hand is used as it stands, placing the model before the CNPJ.
  a.OrdenacaoPath.Add().Item = opModelo;
  a.OrdenacaoPath.Add().Item = opCNPJ;
  EXPECT_EQ(a.GetPath("", "", "11222333000181", "", 0, "NFe"), pasta + "/docs/NFe/11222333000181");
  EXPECT_EQ(a.OrdenacaoPath.Items(0).DisplayName(), "Modelo");
}

// With AdicionarLiteral on, the literal is not added again when the base already ends in it, with
// or without a trailing separator, and the result keeps the base's own form.
TEST_F(Configuracao, LiteralQueABaseJaTemNaoSeRepete) {
  TConfiguracoes conf;
  conf.Arquivos().AdicionarLiteral = true;
  for (const std::string& base : {pasta + "/x/Inu", pasta + "/x/Inu/"}) {
    EXPECT_EQ(conf.Arquivos().GetPath(base, "Inu"), base) << base;
  }
  EXPECT_EQ(conf.Arquivos().GetPath(pasta + "/x", "Inu"), pasta + "/x/Inu");
}

// Empty CNPJ and model arguments are filled from the owner: the CNPJ from the loaded test
// certificate and the model, here "NFCe", from the test owner.
TEST_F(Configuracao, ModeloECNPJVazioVemDoDono) {
  TDonoTeste dono;
  dono.ssl.SetSSLCryptLib(cryOpenSSL);
  TConfiguracoes conf(&dono);
  conf.Certificados().SetArquivoPFX(teste::Pki().cnpj.pfx);
  conf.Certificados().SetSenha(teste::PKITeste::kSenha);
  auto& a = conf.Arquivos();
  a.SepararPorCNPJ = true;
  a.SepararPorModelo = true;
  EXPECT_EQ(a.GetPath(pasta + "/b", "", "", "", 0, ""), pasta + "/b/11222333000181/NFCe");
}

TEST_F(Configuracao, PastasDeDownload) {
  TConfiguracoes conf;
  auto& a = conf.Arquivos();
  a.SetPathSalvar(pasta + "/docs");
  a.DownloadDFe.SepararPorNome = true;
  a.AdicionarLiteral = true;
  // Name separation turns the name into a folder segment with spaces and "&" dropped ("Loja 1 &
  // Cia" becomes "Loja1Cia"), and the literal adds "Down".
  EXPECT_EQ(a.GetPathDownload("Loja 1 & Cia", "", "", 0), pasta + "/docs/Loja1Cia/Down");
  // PathDownload, left empty, takes PathSalvar with its trailing separator once computed.
  EXPECT_EQ(a.DownloadDFe.PathDownload, pasta + "/docs/");
  // Events go below an "Evento" folder named by the event type, here CCe for teCCe, and that
  // folder is created.
  EXPECT_EQ(a.GetPathDownloadEvento(teCCe, "", "", "", 0), pasta + "/docs/Evento/CCe");
  EXPECT_TRUE(fs::is_directory(pasta + "/docs/Evento/CCe"));
}

// The Params text comes from an explicit file; without one, WebServices().LerParams uses
// IniServicos when that file exists, and otherwise the registered text resource named by
// ResourceName.
TEST_F(Configuracao, TextoDosEnderecosDeServico) {
  TConfiguracoes conf;
  // A missing explicit file raises an error whose message names the path.
  EXPECT_EQ(MensagemDe([&] { conf.LerParams(pasta + "/nada.ini"); }),
            "Arquivo de Parâmetro não encontrado: " + pasta + "/nada.ini");
  // CRLF line ends split the same way as the LF text used below, and neither is kept in the
  // entries.
  teste::GravarArquivo(pasta + "/p.ini", "[NFe_SP_H]\r\nA=1\r\n");
  conf.LerParams(pasta + "/p.ini");
  EXPECT_EQ(conf.WebServices().Params(), (ListaDeTextos{"[NFe_SP_H]", "A=1"}));

  // Without the file, the built-in text of the resource name.
  conf.WebServices().ResourceName = "ServicosDeTeste";
  conf.Arquivos().SetIniServicos(pasta + "/nao-existe.ini");
  // Neither the file nor the resource exists yet, so the error names the resource.
  EXPECT_EQ(MensagemDe([&] { conf.WebServices().LerParams(); }), "Recurso ServicosDeTeste não encontrado");
  RegistrarRecursoDeTexto("ServicosDeTeste", "[X]\nB=2");
  conf.WebServices().LerParams();
  EXPECT_EQ(conf.WebServices().Params(), (ListaDeTextos{"[X]", "B=2"}));
  // The file, when it exists, replaces it.
  conf.Arquivos().SetIniServicos(pasta + "/p.ini");
  conf.WebServices().LerParams();
  EXPECT_EQ(conf.WebServices().Params(), (ListaDeTextos{"[NFe_SP_H]", "A=1"}));
}

// INI files written by the older program keep their secrets in clear, in
// Base64 or scrambled; they are still read (expected values computed by
// hand: XOR of each byte that differs from its key byte, then Base64).
TEST_F(Configuracao, IniAntigoComSegredosAindaELido) {
  struct Caso {
    const char* chaveCrypt;
    const char* senhaCert;   // [DFe] Senha
    const char* senhaProxy;  // [Proxy] Senha
    const char* esperadoCert;
    const char* esperadoProxy;
  };
  // With ChaveCryptINI set, both secrets are unscrambled with that key instead, and both rows must
  // give the same clear values.
  const Caso casos[] = {
      {"", "c2VuaGExMjM=", "cHJveHkP", "senha123", "proxy!"},  // proxy key: the host
      {"chave", "EA0PHgRSWlI=", "ExoODhxC", "senha123", "proxy!"},
  };
  for (const auto& c : casos) {
    TMemIniFile ini;
    ini.WriteString("DFe", "Senha", c.senhaCert);
    ini.WriteString("DFe", "DadosPFX", "MIIAClBGWA==");
    ini.WriteString("Proxy", "Servidor", "proxy.local");
    ini.WriteString("Proxy", "Senha", c.senhaProxy);
    ini.WriteString("DOC", "CSRT", "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    // The second argument names the section holding document-specific fields; CSRT is read from
    // "DOC".
    TConfiguracoes conf(nullptr, "DOC");
    conf.ChaveCryptINI = c.chaveCrypt;
    // Writing back moves secrets to this separate file, so it is set before reading and writing.
    conf.SetArquivoSegredos(pasta + "/segredos");
    conf.LerIni(ini);
    EXPECT_EQ(conf.Certificados().Senha(), c.esperadoCert);
    EXPECT_EQ(conf.WebServices().ProxyPass(), c.esperadoProxy);
    EXPECT_EQ(conf.Certificados().DadosPFX(), std::string("\x30\x82\x00\x0aPFX", 7));
    EXPECT_EQ(conf.RespTec().CSRT, "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");

    // Written back into the same INI, the old values are gone.
    conf.GravarIni(ini);
    for (auto linha : ini.GetStrings()) {
      for (const char* velho : {c.senhaCert, c.senhaProxy, "MIIAClBGWA==", "G8063VRTNDMO"}) {
        EXPECT_EQ(linha.find(velho), std::string::npos) << linha;
      }
    }
    EXPECT_EQ(ini.ReadString("DFe", "Senha", ""), TCamposIni::kMarcaSegredo);
  }
}

// LerIni checks the whole INI before applying anything, so a failed read leaves UF at its default
// "SP".
TEST_F(Configuracao, IniInvalidoNaoMudaNada) {
  TConfiguracoes conf;
  conf.SetArquivoSegredos(pasta + "/segredos");
  TMemIniFile ini;
  ini.WriteString("DFe", "UF", "RS");
  ini.WriteInteger("DFe", "TimeZone.Modo", tzManual);
  // In manual time-zone mode "-3:00" is rejected, while "-03:00" below is accepted.
  ini.WriteString("DFe", "TimeZone.Str", "-3:00");
  EXPECT_THROW(conf.LerIni(ini), std::exception);
  EXPECT_EQ(conf.WebServices().UF(), "SP");

  // A secrets file others can read is refused before anything changes.
  ini.WriteString("DFe", "TimeZone.Str", "-03:00");
  // A secrets id makes LerIni open the secrets file, which must be readable by its owner only; the
  // error message mentions mode 0600.
  ini.WriteString("DFe", TCamposIni::kChaveIdSegredos, "0123456789ABCDEF0123456789ABCDEF");
  teste::GravarArquivo(pasta + "/segredos", "");
  std::filesystem::permissions(pasta + "/segredos", fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::others_read);
  EXPECT_NE(MensagemDe([&] { conf.LerIni(ini); }).find("0600"), std::string::npos);
  EXPECT_EQ(conf.WebServices().UF(), "SP");

  // Numbers outside an enumeration are ignored.
  ini.EraseSection("DFe");
  // With the time-zone text gone the read succeeds, and out-of-range enumeration numbers leave the
  // fields at cryNone and tzSistema.
  ini.WriteInteger("DFe", "SSLCryptLib", 99);
  ini.WriteInteger("DFe", "TimeZone.Modo", -1);
  conf.LerIni(ini);
  EXPECT_EQ(conf.Geral().SSLCryptLib(), cryNone);
  EXPECT_EQ(conf.WebServices().TimeZoneConf.ModoDeteccao(), tzSistema);
}

}  // namespace
}  // namespace vizu
