// The NF-e configuration: setters, couplings and minimums of the whole
// tree, the note, voiding and event folders, copying, and an INI written
// and read back, with no secret left in the INI.
#include "webservices/configuration/VIZuNFeConfiguracoes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/util/VIZuUtilFilesIO.h"
#include "webservices/ConfiguracaoTeste.h"
#include "webservices/PKITeste.h"
#include "webservices/security/VIZuDFeSegredos.h"

namespace vizu {
namespace {

namespace fs = std::filesystem;

using teste::TDonoTeste;
using ConfiguracaoNFe = teste::TesteComRaiz;

// Each case builds a fresh tree, runs one action and compares one reading as text, so a coupling
// between setters shows up in the combined reading of the properties involved.
TEST_F(ConfiguracaoNFe, SettersAcoplamentosEMinimos) {
  using Conf = TConfiguracoesNFe;
  // A case holds a label for the failure message, an action on the tree, a reading turned into
  // text, and the text expected.
  struct Caso {
    const char* nome;
    std::function<void(Conf&)> fazer;
    std::function<std::string(Conf&)> ler;
    std::string esperado;
  };
  // UF and its numeric code are read together, so a refused SetUF must leave both at the default
  // pair SP/35, not change one of them alone.
  auto uf = [](Conf& c) { return c.WebServices().UF() + "/" + std::to_string(c.WebServices().UFCodigo()); };
  // The month flag then the day flag, each as one digit: "10" means split by month only and "11"
  // means both. The coupling cases below rely on this order.
  auto mesDia = [](Conf& c) {
    return std::to_string(c.Arquivos().SepararPorMes()) + std::to_string(c.Arquivos().SepararPorDia());
  };
  auto tentativas = [](Conf& c) { return std::to_string(c.WebServices().Tentativas()); };
  auto intervalo = [](Conf& c) { return std::to_string(c.WebServices().IntervaloTentativas()); };
  auto idCSC = [](Conf& c) { return c.Geral().IdCSC(); };
  auto modelo = [](Conf& c) { return std::to_string(c.Geral().ModeloDFCodigo()); };
  // Four digits in the order SSLLib, crypt, HTTP, XML-sign. The cases show a preset on SSLLib
  // rewriting the other three, and the other three, set one by one, changing the SSLLib digit.
  auto libs = [](Conf& c) {
    auto& g = c.Geral();
    return std::to_string(g.SSLLib()) + std::to_string(g.SSLCryptLib()) + std::to_string(g.SSLHttpLib()) +
           std::to_string(g.SSLXmlSignLib());
  };
  // The expected texts pin the rules. An upper-case known UF is taken, while "rs" or "XX" leaves
  // SP. A retry count of 0 or -2 reads back as 5, and an interval under 1000 reads back as 1000.
  // IdCSC is trimmed and zero-padded to six digits, with "abc" and "-1" giving 000000. The serial
  // number loses all whitespace and is upper-cased. An alert format without a marker falls back to
  // the default.
  const Caso casos[] = {
      {"padrão UF", [](Conf&) {}, uf, "SP/35"},
      {"UF RS", [](Conf& c) { c.WebServices().SetUF("RS"); }, uf, "RS/43"},
      {"UF minúscula ignorada", [](Conf& c) { c.WebServices().SetUF("rs"); }, uf, "SP/35"},
      {"UF desconhecida ignorada", [](Conf& c) { c.WebServices().SetUF("XX"); }, uf, "SP/35"},
      {"Tentativas 0", [](Conf& c) { c.WebServices().SetTentativas(0); }, tentativas, "5"},
      {"Tentativas -2", [](Conf& c) { c.WebServices().SetTentativas(-2); }, tentativas, "5"},
      {"Tentativas 10", [](Conf& c) { c.WebServices().SetTentativas(10); }, tentativas, "10"},
      {"Intervalo 0", [](Conf& c) { c.WebServices().SetIntervaloTentativas(0); }, intervalo, "1000"},
      {"Intervalo 999", [](Conf& c) { c.WebServices().SetIntervaloTentativas(999); }, intervalo, "1000"},
      {"Intervalo 3000", [](Conf& c) { c.WebServices().SetIntervaloTentativas(3000); }, intervalo, "3000"},
      {"dia liga mês", [](Conf& c) { c.Arquivos().SetSepararPorDia(true); }, mesDia, "11"},
      {"mês desligado desliga dia",
       [](Conf& c) {
         // Turning the day on first turns the month on; turning the month off then clears the day
         // as well, giving "00".
         c.Arquivos().SetSepararPorDia(true);
         c.Arquivos().SetSepararPorMes(false);
       },
       mesDia, "00"},
      {"dia desligado mantém mês",
       [](Conf& c) {
         // Switching the day back off does not undo the month it turned on, so the reading is
         // "10".
         c.Arquivos().SetSepararPorDia(true);
         c.Arquivos().SetSepararPorDia(false);
       },
       mesDia, "10"},
      {"IdCSC 1", [](Conf& c) { c.Geral().SetIdCSC("1"); }, idCSC, "000001"},
      {"IdCSC não numérico", [](Conf& c) { c.Geral().SetIdCSC("abc"); }, idCSC, "000000"},
      {"IdCSC com brancos", [](Conf& c) { c.Geral().SetIdCSC(" 42 "); }, idCSC, "000042"},
      {"IdCSC negativo", [](Conf& c) { c.Geral().SetIdCSC("-1"); }, idCSC, "000000"},
      {"CSC aparado", [](Conf& c) { c.Geral().SetCSC("  ABC123  "); }, [](Conf& c) { return c.Geral().CSC(); },
       "ABC123"},
      {"modelo NFC-e", [](Conf& c) { c.Geral().SetModeloDF(moNFCe); }, modelo, "65"},
      {"modelo de volta", [](Conf& c) {
         // The code follows the latest model, 65 and then 55, with nothing left over from NFC-e.
         c.Geral().SetModeloDF(moNFCe);
         c.Geral().SetModeloDF(moNFe);
       },
       modelo, "55"},
      {"forma de emissão SVC-AN", [](Conf& c) { c.Geral().SetFormaEmissao(teSVCAN); },
       [](Conf& c) { return std::to_string(c.Geral().FormaEmissaoCodigo()); }, "6"},
      {"ambiente produção", [](Conf& c) { c.WebServices().Ambiente = taProducao; },
       [](Conf& c) { return std::to_string(c.WebServices().AmbienteCodigo()); }, "1"},
      {"formato de alerta sem marcador", [](Conf& c) { c.Geral().SetFormatoAlerta("texto solto"); },
       [](Conf& c) { return c.Geral().FormatoAlerta(); }, std::string(TGeralConf::kFormatoAlertaPadrao)},
      {"formato de alerta com marcador", [](Conf& c) { c.Geral().SetFormatoAlerta("%MSG%!"); },
       [](Conf& c) { return c.Geral().FormatoAlerta(); }, "%MSG%!"},
      {"número de série", [](Conf& c) { c.Certificados().SetNumeroSerie(" ab 12\tcd "); },
       [](Conf& c) { return c.Certificados().NumeroSerie(); }, "AB12CD"},
      {"preset OpenSSL", [](Conf& c) { c.Geral().SetSSLLib(libOpenSSL); }, libs, "1134"},
      {"três libs do WinCrypt",
       [](Conf& c) {
         // Setting the three sub-libraries one by one derives the SSLLib code from the
         // combination, which gives a first digit of 4 here.
         c.Geral().SetSSLCryptLib(cryWinCrypt);
         c.Geral().SetSSLHttpLib(httpWinHttp);
         c.Geral().SetSSLXmlSignLib(xsLibXml2);
       },
       libs, "4324"},
      {"só a HTTP muda", [](Conf& c) {
         // After the WinCrypt preset, changing only the HTTP library moves SSLLib to another code,
         // 5. Crypt and XML-sign stay at 3 and 4.
         c.Geral().SetSSLLib(libWinCrypt);
         c.Geral().SetSSLHttpLib(httpOpenSSL);
       },
       libs, "5334"},
  };
  for (const auto& c : casos) {
    // A new tree per case keeps the setter effects of earlier cases out of later readings.
    TConfiguracoesNFe conf;
    c.fazer(conf);
    EXPECT_EQ(c.ler(conf), c.esperado) << c.nome;
  }
}

TEST_F(ConfiguracaoNFe, PastasDeNotasInutilizacoesEEventos) {
  // A fixed date makes the month level predictable: January 2026 gives 202601.
  const TDateTime data = EncodeDate(2026, 1, 31);
  TConfiguracoesNFe conf;
  auto& a = conf.Arquivos();
  a.SetPathSalvar(pasta + "/docs");
  a.SepararPorCNPJ = true;
  a.SepararPorModelo = true;
  a.SetSepararPorMes(true);
  // The dots, slash and dash of the CNPJ are dropped, model 55 gives the NFe level, and the date
  // gives the 202601 level.
  EXPECT_EQ(a.GetPathNFe(data, "11.222.333/0001-81", "", 55), pasta + "/docs/11222333000181/NFe/202601");
  EXPECT_EQ(a.GetPathNFe(data, "11222333000181", "", 65), pasta + "/docs/11222333000181/NFCe/202601");
  // Model 0 falls back to the NFe level, the same as 55.
  EXPECT_EQ(a.GetPathNFe(data, "11222333000181", "", 0), pasta + "/docs/11222333000181/NFe/202601");
  // Another model has no name: an empty level, and no literal.
  a.AdicionarLiteral = true;
  a.OrdenacaoPath.Clear();
  // With AdicionarLiteral on, the month level is still the bare 202601.
  EXPECT_EQ(a.GetPathNFe(data, "11222333000181", "", 57), pasta + "/docs/11222333000181/202601");

  // The voiding path takes its month from the fixture clock, set here to November 2026, not from a
  // document date. The event path below uses data, so the two months differ: 202611 against
  // 202601.
  DefinirRelogio([] { return EncodeDateTime(2026, 11, 20, 10, 0, 0); });
  a.PathInu = pasta + "/inu";
  EXPECT_EQ(a.GetPathInu("11222333000181", ""), pasta + "/inu/11222333000181/202611/Inu");
  a.PathEvento = pasta + "/eventos";
  // The event path adds an Evento level and the event type's name under the month of the given
  // date.
  EXPECT_EQ(a.GetPathEvento(teCancelamento, "11222333000181", "", data),
            pasta + "/eventos/11222333000181/202601/Evento/Cancelamento");
  // Asking for the event path also creates that folder on disk.
  EXPECT_TRUE(fs::is_directory(pasta + "/eventos/11222333000181/202601/Evento/Cancelamento"));
}

// An unnamed model takes its level name from the owner passed to the constructor; without an owner
// the level is empty.
TEST_F(ConfiguracaoNFe, ModeloSemNomeUsaODono) {
  TDonoTeste dono;
  TConfiguracoesNFe conf(&dono);
  auto& a = conf.Arquivos();
  a.PathNFe = pasta + "/notas";
  a.SepararPorModelo = true;
  a.AdicionarLiteral = true;
  // With the owner, both 57 and 0 land in NFCe. Date 0 does not matter, because no month split is
  // switched on here.
  EXPECT_EQ(a.GetPathNFe(0, "", "", 57), pasta + "/notas/NFCe");
  EXPECT_EQ(a.GetPathNFe(0, "", "", 0), pasta + "/notas/NFCe");
  TConfiguracoesNFe semDono;
  semDono.Arquivos().PathNFe = pasta + "/notas2";
  semDono.Arquivos().SepararPorModelo = true;
  // With no owner, the model level for 57 is an empty name, so the result ends in a slash.
  EXPECT_EQ(semDono.Arquivos().GetPathNFe(0, "", "", 57), pasta + "/notas2/");
}

// Checks what a fresh tree carries: the INI section, the resource name, the service INI under the
// fixture's raiz folder, a schema folder that really holds nfe_v4.00.xsd, the sub-object names and
// the web-service defaults.
TEST_F(ConfiguracaoNFe, DefaultsDaArvoreNFe) {
  TConfiguracoesNFe conf;
  EXPECT_EQ(conf.SessaoIni(), "NFe");
  EXPECT_EQ(conf.WebServices().ResourceName, "VIZuNFeServicos");
  EXPECT_EQ(conf.Arquivos().IniServicos(), pasta + "/raiz/VIZuNFeServicos.ini");
  // PathSchemas ends with a separator, since the file name is appended to it directly.
  EXPECT_TRUE(fs::exists(conf.Arquivos().PathSchemas() + "nfe_v4.00.xsd"));
  EXPECT_EQ(conf.Geral().Nome(), "GeralConf");
  EXPECT_EQ(conf.Arquivos().Nome(), "ArquivosConf");
  EXPECT_EQ(conf.Geral().VersaoDF, ve400);
  EXPECT_EQ(conf.Geral().VersaoQRCode, veqr200);
  EXPECT_EQ(conf.WebServices().SSLType(), LT_TLSv1_2);
  EXPECT_EQ(conf.WebServices().TimeOut(), 5000);
  EXPECT_EQ(conf.WebServices().QuebradeLinha, "|");
}

// One reading per property, to compare two trees without the tree's own
// key lists.
using Leitura = std::function<std::string(TConfiguracoesNFe&)>;

// One property of the tree: mudar sets a value different from the default, and ler renders it as
// text, so two trees compare with plain string equality.
struct Propriedade {
  const char* nome;
  std::function<void(TConfiguracoesNFe&)> mudar;
  Leitura ler;
};

// Booleans become "1" or "0" and numbers become decimal text, so every reading has the same shape.
std::string B(bool v) { return v ? "1" : "0"; }
std::string N(long long v) { return std::to_string(v); }

// The length is given explicitly because the literal holds a zero byte that would otherwise end
// the string early. The bytes also include line breaks and '=', which would break an INI line if
// written raw.
const std::string kDadosPFX("\x30\x82\x00\x0a\nPFX\r=", 10);

// pasta is captured by value because the returned lambdas outlive this call; capturing the
// parameter by reference would leave it dangling. The INI test asserts that every mudar picks a
// non-default value, so a new entry must not set the default.
std::vector<Propriedade> TodasAsPropriedades(const std::string& pasta) {
  using C = TConfiguracoesNFe;
  return {
      {"SSLCryptLib", [](C& c) { c.Geral().SetSSLCryptLib(cryOpenSSL); }, [](C& c) { return N(c.Geral().SSLCryptLib()); }},
      {"SSLHttpLib", [](C& c) { c.Geral().SetSSLHttpLib(httpOpenSSL); }, [](C& c) { return N(c.Geral().SSLHttpLib()); }},
      {"SSLXmlSignLib", [](C& c) { c.Geral().SetSSLXmlSignLib(xsLibXml2); },
       [](C& c) { return N(c.Geral().SSLXmlSignLib()); }},
      {"FormaEmissao", [](C& c) { c.Geral().SetFormaEmissao(teSVCAN); }, [](C& c) { return N(c.Geral().FormaEmissao()); }},
      {"SalvarGer", [](C& c) { c.Geral().Salvar = false; }, [](C& c) { return B(c.Geral().Salvar); }},
      {"ExibirErroSchema", [](C& c) { c.Geral().ExibirErroSchema = false; },
       [](C& c) { return B(c.Geral().ExibirErroSchema); }},
      {"FormatoAlerta", [](C& c) { c.Geral().SetFormatoAlerta("%MSG% em %TAG%"); },
       [](C& c) { return c.Geral().FormatoAlerta(); }},
      {"RetirarAcentos", [](C& c) { c.Geral().RetirarAcentos = false; }, [](C& c) { return B(c.Geral().RetirarAcentos); }},
      {"RetirarEspacos", [](C& c) { c.Geral().RetirarEspacos = false; }, [](C& c) { return B(c.Geral().RetirarEspacos); }},
      {"IdentarXML", [](C& c) { c.Geral().IdentarXML = true; }, [](C& c) { return B(c.Geral().IdentarXML); }},
      {"ValidarDigest", [](C& c) { c.Geral().ValidarDigest = false; }, [](C& c) { return B(c.Geral().ValidarDigest); }},
      {"IdCSC", [](C& c) { c.Geral().SetIdCSC("2"); }, [](C& c) { return c.Geral().IdCSC(); }},
      {"CSC", [](C& c) { c.Geral().SetCSC("CSC0SEGREDO0DA0LOJA0123456789ABCDEF"); }, [](C& c) { return c.Geral().CSC(); }},
      {"ModeloDF", [](C& c) { c.Geral().SetModeloDF(moNFCe); }, [](C& c) { return N(c.Geral().ModeloDFCodigo()); }},
      {"VersaoDF", [](C& c) { c.Geral().VersaoDF = ve310; }, [](C& c) { return N(c.Geral().VersaoDF); }},
      {"AtualizarXMLCancelado", [](C& c) { c.Geral().AtualizarXMLCancelado = true; },
       [](C& c) { return B(c.Geral().AtualizarXMLCancelado); }},
      {"VersaoQRCode", [](C& c) { c.Geral().VersaoQRCode = veqr100; }, [](C& c) { return N(c.Geral().VersaoQRCode); }},
      {"CamposFatObrigatorios", [](C& c) { c.Geral().CamposFatObrigatorios = false; },
       [](C& c) { return B(c.Geral().CamposFatObrigatorios); }},
      {"Rejeicao938", [](C& c) { c.Geral().ForcarGerarTagRejeicao938 = fgtSomenteHomologacao; },
       [](C& c) { return N(c.Geral().ForcarGerarTagRejeicao938); }},
      {"Rejeicao906", [](C& c) { c.Geral().ForcarGerarTagRejeicao906 = fgtSempre; },
       [](C& c) { return N(c.Geral().ForcarGerarTagRejeicao906); }},
      {"UF", [](C& c) { c.WebServices().SetUF("RS"); }, [](C& c) { return c.WebServices().UF(); }},
      {"TimeZone", [](C& c) {
         c.WebServices().TimeZoneConf.SetModoDeteccao(tzManual);
         c.WebServices().TimeZoneConf.SetTimeZoneStr("-04:00");
       },
       [](C& c) {
         return N(c.WebServices().TimeZoneConf.ModoDeteccao()) + c.WebServices().TimeZoneConf.TimeZoneStr();
       }},
      {"ProxyHost", [](C& c) { c.WebServices().SetProxyHost("proxy.local"); },
       [](C& c) { return c.WebServices().ProxyHost(); }},
      {"ProxyPort", [](C& c) { c.WebServices().SetProxyPort("3128"); }, [](C& c) { return c.WebServices().ProxyPort(); }},
      {"ProxyUser", [](C& c) { c.WebServices().SetProxyUser("ana"); }, [](C& c) { return c.WebServices().ProxyUser(); }},
      {"ProxyPass", [](C& c) { c.WebServices().SetProxyPass("pr0xy-s3nha-xyz"); },
       [](C& c) { return c.WebServices().ProxyPass(); }},
      {"Ambiente", [](C& c) { c.WebServices().Ambiente = taProducao; }, [](C& c) { return N(c.WebServices().Ambiente); }},
      {"SalvarWS", [](C& c) { c.WebServices().Salvar = true; }, [](C& c) { return B(c.WebServices().Salvar); }},
      {"Timeout", [](C& c) { c.WebServices().SetTimeOut(18000); }, [](C& c) { return N(c.WebServices().TimeOut()); }},
      {"TimeoutPorThread", [](C& c) { c.WebServices().SetTimeOutPorThread(true); },
       [](C& c) { return B(c.WebServices().TimeOutPorThread()); }},
      {"Visualizar", [](C& c) { c.WebServices().Visualizar = true; }, [](C& c) { return B(c.WebServices().Visualizar); }},
      {"AjustaAguardaConsultaRet", [](C& c) { c.WebServices().AjustaAguardaConsultaRet = true; },
       [](C& c) { return B(c.WebServices().AjustaAguardaConsultaRet); }},
      {"AguardarConsultaRet", [](C& c) { c.WebServices().AguardarConsultaRet = 5000; },
       [](C& c) { return N(c.WebServices().AguardarConsultaRet); }},
      {"IntervaloTentativas", [](C& c) { c.WebServices().SetIntervaloTentativas(3000); },
       [](C& c) { return N(c.WebServices().IntervaloTentativas()); }},
      {"Tentativas", [](C& c) { c.WebServices().SetTentativas(10); }, [](C& c) { return N(c.WebServices().Tentativas()); }},
      {"SSLType", [](C& c) { c.WebServices().SetSSLType(LT_TLSv1_3); }, [](C& c) { return N(c.WebServices().SSLType()); }},
      {"QuebradeLinha", [](C& c) { c.WebServices().QuebradeLinha = ";"; }, [](C& c) { return c.WebServices().QuebradeLinha; }},
      {"URLPFX", [](C& c) { c.Certificados().SetURLPFX("https://127.0.0.1/c.pfx"); },
       [](C& c) { return c.Certificados().URLPFX(); }},
      {"ArquivoPFX", [](C& c) { c.Certificados().SetArquivoPFX("/certs/a.pfx"); },
       [](C& c) { return c.Certificados().ArquivoPFX(); }},
      {"DadosPFX", [](C& c) { c.Certificados().SetDadosPFX(kDadosPFX); }, [](C& c) { return c.Certificados().DadosPFX(); }},
      {"Senha", [](C& c) { c.Certificados().SetSenha("c3rt-s3nha-xyz"); }, [](C& c) { return c.Certificados().Senha(); }},
      {"NumeroSerie", [](C& c) { c.Certificados().SetNumeroSerie("0a1b"); },
       [](C& c) { return c.Certificados().NumeroSerie(); }},
      {"VerificarValidade", [](C& c) { c.Certificados().VerificarValidade = false; },
       [](C& c) { return B(c.Certificados().VerificarValidade); }},
      {"PathSalvar", [pasta](C& c) { c.Arquivos().SetPathSalvar(pasta + "/docs"); },
       [](C& c) { return c.Arquivos().PathSalvar(); }},
      {"PathSchemas", [pasta](C& c) { c.Arquivos().SetPathSchemas(pasta + "/xsd"); },
       [](C& c) { return c.Arquivos().PathSchemas(); }},
      {"IniServicos", [pasta](C& c) { c.Arquivos().SetIniServicos(pasta + "/s.ini"); },
       [](C& c) { return c.Arquivos().IniServicos(); }},
      {"SalvarArq", [](C& c) { c.Arquivos().Salvar = false; }, [](C& c) { return B(c.Arquivos().Salvar); }},
      {"AdicionarLiteral", [](C& c) { c.Arquivos().AdicionarLiteral = true; },
       [](C& c) { return B(c.Arquivos().AdicionarLiteral); }},
      {"SepararPorCNPJ", [](C& c) { c.Arquivos().SepararPorCNPJ = true; }, [](C& c) { return B(c.Arquivos().SepararPorCNPJ); }},
      {"SepararPorIE", [](C& c) { c.Arquivos().SepararPorIE = true; }, [](C& c) { return B(c.Arquivos().SepararPorIE); }},
      {"SepararPorModelo", [](C& c) { c.Arquivos().SepararPorModelo = true; },
       [](C& c) { return B(c.Arquivos().SepararPorModelo); }},
      {"SepararPorAno", [](C& c) { c.Arquivos().SepararPorAno = true; }, [](C& c) { return B(c.Arquivos().SepararPorAno); }},
      {"SepararPorDia", [](C& c) { c.Arquivos().SetSepararPorDia(true); },
       [](C& c) { return B(c.Arquivos().SepararPorMes()) + B(c.Arquivos().SepararPorDia()); }},
      {"PathDownload", [pasta](C& c) { c.Arquivos().DownloadDFe.PathDownload = pasta + "/down"; },
       [](C& c) { return c.Arquivos().DownloadDFe.PathDownload; }},
      {"SepararPorNome", [](C& c) { c.Arquivos().DownloadDFe.SepararPorNome = true; },
       [](C& c) { return B(c.Arquivos().DownloadDFe.SepararPorNome); }},
      {"SalvarEvento", [](C& c) { c.Arquivos().SalvarEvento = true; }, [](C& c) { return B(c.Arquivos().SalvarEvento); }},
      {"SalvarApenasNFeProcessadas", [](C& c) { c.Arquivos().SalvarApenasNFeProcessadas = true; },
       [](C& c) { return B(c.Arquivos().SalvarApenasNFeProcessadas); }},
      {"EmissaoPathNFe", [](C& c) { c.Arquivos().EmissaoPathNFe = true; }, [](C& c) { return B(c.Arquivos().EmissaoPathNFe); }},
      {"NormatizarMunicipios", [](C& c) { c.Arquivos().NormatizarMunicipios = true; },
       [](C& c) { return B(c.Arquivos().NormatizarMunicipios); }},
      {"PathNFe", [](C& c) { c.Arquivos().PathNFe = "/n"; }, [](C& c) { return c.Arquivos().PathNFe; }},
      {"PathInu", [](C& c) { c.Arquivos().PathInu = "/i"; }, [](C& c) { return c.Arquivos().PathInu; }},
      {"PathEvento", [](C& c) { c.Arquivos().PathEvento = "/e"; }, [](C& c) { return c.Arquivos().PathEvento; }},
      {"PathArquivoMunicipios", [](C& c) { c.Arquivos().PathArquivoMunicipios = "/m.txt"; },
       [](C& c) { return c.Arquivos().PathArquivoMunicipios; }},
      {"IdCSRT", [](C& c) { c.RespTec().IdCSRT = 7; }, [](C& c) { return N(c.RespTec().IdCSRT); }},
      {"CSRT", [](C& c) { c.RespTec().CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"; },
       [](C& c) { return c.RespTec().CSRT; }},
  };
}

// Changes every property, writes the tree to an in-memory INI, rebuilds a second tree from the
// text alone and expects the same readings. It then checks that the secrets live only in the
// separate file.
TEST_F(ConfiguracaoNFe, IniGravadoELidoDeVoltaDaAMesmaArvoreSemSegredos) {
  const std::string segredos = pasta + "/cofre/segredos";
  TConfiguracoesNFe a;
  // b is given the same path below, so that its LerIni reads back the secrets this GravarIni moves
  // there.
  a.SetArquivoSegredos(segredos);
  // The same "chave" is one of the keys tried below when the text is searched for scrambled
  // secrets.
  a.ChaveCryptINI = "chave";
  TConfiguracoesNFe padrao;
  const auto props = TodasAsPropriedades(pasta);
  for (const auto& p : props) {
    p.mudar(a);
    // Guards the list: a property whose change reads the same as the default would let the
    // round-trip check below pass without testing anything.
    EXPECT_NE(p.ler(a), p.ler(padrao)) << p.nome << " não muda nada";
  }

  TMemIniFile ini;
  a.GravarIni(ini);
  std::string texto;
  // The INI is flattened to text joined by newlines. The text is searched for leaks, and b reads
  // only what a saved file would contain.
  for (const auto& linha : ini.GetStrings()) texto += linha + "\n";

  TMemIniFile relido;
  // Splitting on U'\n' rebuilds the lines, so any value written with a raw line break would come
  // back as a broken entry.
  relido.SetStrings(DividirTexto(U'\n', texto));
  TConfiguracoesNFe b;
  b.SetArquivoSegredos(segredos);
  b.LerIni(relido);
  for (const auto& p : props) EXPECT_EQ(p.ler(b), p.ler(a)) << p.nome;

  // No secret, in clear, Base64 or scrambled, is in the INI; each key says
  // where the secret went.
  for (const std::string& s : {a.Certificados().Senha(), a.WebServices().ProxyPass(), kDadosPFX, a.RespTec().CSRT,
                              a.Geral().CSC()}) {
    // Each secret is searched in four forms: plain, Base64, and Base64 of the value scrambled with
    // the INI key or with the proxy host set earlier.
    for (const std::string& forma : {s, EncodeBase64(s), EncodeBase64(EmbaralharComChave(s, "chave")),
                                    EncodeBase64(EmbaralharComChave(s, "proxy.local"))}) {
      EXPECT_EQ(texto.find(forma), std::string::npos) << forma;
    }
  }
  EXPECT_EQ(ini.ReadString("DFe", "Senha", ""), TCamposIni::kMarcaSegredo);
  EXPECT_EQ(ini.ReadString("DFe", "DadosPFX", ""), TCamposIni::kMarcaSegredo);
  EXPECT_EQ(ini.ReadString("Proxy", "Senha", ""), TCamposIni::kMarcaSegredo);
  EXPECT_EQ(ini.ReadString("NFe", "CSRT", ""), TCamposIni::kMarcaSegredo);
  EXPECT_EQ(ini.ReadString("NFe", "CSC", ""), TCamposIni::kMarcaSegredo);
  // A non-secret setting in the same NFe section is still written as its plain value.
  EXPECT_EQ(ini.ReadString("NFe", "TagNT2018005", ""), "2");
  struct stat st {};
  // The secrets file must exist with permissions 0600, read and write for its owner only.
  ASSERT_EQ(::stat(segredos.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Written again into the same INI: the same five entries, no more; an
  // emptied secret leaves the file.
  a.GravarIni(ini);
  // Writing twice replaces the entries instead of appending them, so the count stays at the five
  // secrets marked above.
  EXPECT_EQ(LerArquivoDeSegredos(segredos, "").size(), 5u);
  // Clearing CSRT and writing again drops its entry, leaving four.
  a.RespTec().CSRT.clear();
  a.GravarIni(ini);
  EXPECT_EQ(LerArquivoDeSegredos(segredos, "").size(), 4u);
  // b still holds the CSRT from its first read, so an empty result shows that LerIni clears a
  // secret whose entry is gone instead of keeping the old value.
  b.LerIni(ini);
  EXPECT_EQ(b.RespTec().CSRT, "");
}

// Copies a fully changed tree into one with an owner, checks each property, and checks the values
// that reach the owner's ssl object.
TEST_F(ConfiguracaoNFe, AssignCopiaPelosSettersEAvisaOSSL) {
  TConfiguracoesNFe origem;
  for (const auto& p : TodasAsPropriedades(pasta)) p.mudar(origem);
  TDonoTeste dono;
  TConfiguracoesNFe destino(&dono);
  destino.Assign(origem);

  // What the copy leaves out, as the tree always did.
  const std::vector<std::string> fora = {"IdentarXML", "VerificarValidade", "SepararPorAno"};
  TConfiguracoesNFe padrao;
  // Excluded properties must read the same as a fresh default tree and all others the same as the
  // source, so a new exclusion has to be added to fora.
  for (const auto& p : TodasAsPropriedades(pasta)) {
    bool excluida = std::find(fora.begin(), fora.end(), p.nome) != fora.end();
    EXPECT_EQ(p.ler(destino), excluida ? p.ler(padrao) : p.ler(origem)) << p.nome;
  }
  // These values reach the owner only through Assign: the crypt library, the proxy password, the
  // certificate password, the 18000 timeout and LT_TLSv1_3.
  EXPECT_EQ(dono.ssl.SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(dono.ssl.ProxyPass, "pr0xy-s3nha-xyz");
  EXPECT_EQ(dono.ssl.Senha(), "c3rt-s3nha-xyz");
  EXPECT_EQ(dono.ssl.TimeOut, 18000);
  EXPECT_EQ(dono.ssl.SSLType, LT_TLSv1_3);
  // The facade keeps the last certificate source given (the URL).
  EXPECT_EQ(dono.ssl.URLPFX(), "https://127.0.0.1/c.pfx");
}

}  // namespace
}  // namespace vizu

namespace vizu {
namespace {

// Any value under any key: read without crashing; only the time zone may
// refuse its text, and then nothing changes.
TEST_F(ConfiguracaoNFe, IniComValoresQuaisquer) {
  // One fully changed tree is written once, and each case below starts from a copy of that INI.
  TConfiguracoesNFe modelo;
  modelo.SetArquivoSegredos(pasta + "/segredos");
  for (const auto& p : TodasAsPropriedades(pasta)) p.mudar(modelo);
  TMemIniFile gravado;
  modelo.GravarIni(gravado);
  // The values are empty, negative, overflowing, hex, bytes with a zero among them (hence the
  // explicit length 3), blanks, a phrase in parentheses, INI punctuation and exponent notation.
  const std::string valores[] = {"", "-1", "99999999999999999999", "0x7fffffff", std::string("\xff\x00\x80", 3),
                                 "   ", "(no arquivo de segredos do usuário)", "=[]", "1e9"};
  for (const auto& secao : gravado.ReadSections()) {
    for (const auto& chave : gravado.ReadSection(secao)) {
      for (const auto& valor : valores) {
        // A copy per case means only one key holds a bad value at a time, while the rest stay
        // valid.
        TMemIniFile ini = gravado;
        ini.WriteString(secao, chave, valor);
        // A fresh tree per case keeps a bad read from leaking into the next case.
        TConfiguracoesNFe conf;
        conf.SetArquivoSegredos(pasta + "/segredos");
        try {
          conf.LerIni(ini);
        } catch (const EVIZuException&) {
          // The written INI holds RS, so reading SP shows that a refused time zone leaves no key
          // applied.
          EXPECT_EQ(chave, "TimeZone.Str") << valor;
          EXPECT_EQ(conf.WebServices().UF(), "SP");
        }
        // Whatever was read, the floors hold: at least one retry, an interval of at least 1000,
        // and an IdCSC that is either empty or exactly six digits.
        EXPECT_GE(conf.WebServices().Tentativas(), 1) << chave;
        EXPECT_GE(conf.WebServices().IntervaloTentativas(), 1000u) << chave;
        const std::string id = conf.Geral().IdCSC();
        EXPECT_TRUE(id.empty() || (id.size() == 6 && SomenteDigitos(id) == id)) << chave << "=" << valor;
      }
    }
  }
}

}  // namespace
}  // namespace vizu
