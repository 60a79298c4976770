// Configuration tree of a fiscal-document component: setters and their
// couplings, forwarding to the security facade, folder composition, and the
// INI keys of each branch with the secrets kept out of the INI file.
#include "webservices/configuration/VIZuDFeConfiguracoes.h"

#include <openssl/rand.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>

#include "foundation/base/VIZuDFeException.h"
#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "webservices/security/VIZuDFeSegredos.h"

namespace vizu {

namespace fs = std::filesystem;

namespace {

using TSecao = TSecaoIni;
// Short names for the three INI sections the branches' CamposIni lists use; kSessao is not a fixed
// name but resolves to the tree's own session name through TCamposIni::Secao.
constexpr TSecao kDFe = TSecaoIni::DFe;
constexpr TSecao kProxy = TSecaoIni::Proxy;
constexpr TSecao kSessao = TSecaoIni::Sessao;

// Process-wide table of named text resources; the mutex guards every access, and std::less<> lets
// a std::string_view name be looked up without building a std::string.
struct TRegistroRecursos {
  std::mutex trava;
  std::map<std::string, std::string, std::less<>> textos;
};

// Function-local static, so the table is built on first use and the same instance serves both
// RegistrarRecursoDeTexto and LerRecursoDeTexto.
TRegistroRecursos& RegistroRecursos() {
  static TRegistroRecursos registro;
  return registro;
}

// Splits on LF and drops one trailing CR from each line, so CRLF and LF text give the same list:
// "a\r\nb\n" gives "a", "b" (the final LF adds no empty line), "a\n\nb" gives "a", "", "b", and
// empty text gives an empty list.
ListaDeTextos DividirLinhas(std::string_view texto) {
  ListaDeTextos linhas;
  while (!texto.empty()) {
    std::size_t fim = texto.find('\n');
    std::string_view linha = texto.substr(0, fim);
    if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
    linhas.emplace_back(linha);
    if (fim == std::string_view::npos) break;
    texto.remove_prefix(fim + 1);
  }
  return linhas;
}

// Binary mode, so the bytes come back without newline translation and DividirLinhas handles CR
// itself; a file that cannot be opened throws.
std::string LerArquivoInteiro(const std::string& arquivo) {
  std::ifstream f(arquivo, std::ios::binary);
  if (!f) throw EVIZuDFeException("Arquivo: " + arquivo + " não encontrado.");
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A usable id is exactly 32 hexadecimal characters of either case, the length NovoIdSegredos
// produces from 16 bytes; anything else, the empty string included, counts as no id.
bool IdSegredosValido(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!hex) return false;
  }
  return true;
}

// 16 bytes from OpenSSL's random generator, hex-encoded to 32 characters; RAND_bytes returns 1 on
// success, and any other result throws instead of yielding an id.
std::string NovoIdSegredos() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    throw EVIZuDFeException("Não foi possível gerar o identificador dos segredos");
  }
  return BytesParaHex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// "hhnnsszzz" of the current time: the key of a newly set password.
std::string ChaveDoMomento() {
  int h = 0, n = 0, s = 0, z = 0;
  DecodeTime(Now(), h, n, s, z);
  // Two, two, two and three digits: 09:05:03.007 gives "090503007".
  return InteiroComZeros(h, 2) + InteiroComZeros(n, 2) + InteiroComZeros(s, 2) + InteiroComZeros(z, 3);
}

}  // namespace

// Registering a name again replaces its text; the last registration wins.
void RegistrarRecursoDeTexto(std::string_view nome, std::string texto) {
  auto& r = RegistroRecursos();
  std::lock_guard<std::mutex> trava(r.trava);
  r.textos[std::string(nome)] = std::move(texto);
}

// Returns a copy taken under the lock, so a later registration under the same name does not change
// text already handed out; an unknown name throws.
std::string LerRecursoDeTexto(std::string_view nome) {
  auto& r = RegistroRecursos();
  std::lock_guard<std::mutex> trava(r.trava);
  auto i = r.textos.find(nome);
  if (i == r.textos.end()) throw EVIZuDFeException("Recurso " + std::string(nome) + " não encontrado");
  return i->second;
}

// ---- INI keys ------------------------------------------------------------------------------

TCamposIni::TCamposIni(TConfiguracoes& conf, TMemIniFile& ini)
    : FConf(conf), FIniGravar(&ini), FIni(ini), FGravando(true) {}

// Reading mode: FGravando is false, so Segredo takes its reading path; the Gravar methods and
// IdSegredos(true) write through FIniGravar, which only the other constructor sets.
TCamposIni::TCamposIni(TConfiguracoes& conf, const TMemIniFile& ini) : FConf(conf), FIni(ini), FGravando(false) {}

// DFe and Proxy are fixed names; Sessao is whatever SessaoIni() holds, which can be empty, and
// every reader and writer below treats an empty name as "skip this key".
std::string TCamposIni::Secao(TSecaoIni secao) const {
  switch (secao) {
    case TSecaoIni::DFe:
      return "DFe";
    case TSecaoIni::Proxy:
      return "Proxy";
    case TSecaoIni::Sessao:
      break;
  }
  return FConf.SessaoIni();
}

// With no section name it returns false and leaves valor alone, so the field keeps its current
// value; otherwise padrao is what a missing key yields. LerInteiro and LerLogico below follow the
// same rule.
bool TCamposIni::LerTexto(TSecaoIni secao, std::string_view chave, const std::string& padrao,
                          std::string& valor) const {
  std::string s = Secao(secao);
  if (s.empty()) return false;
  valor = FIni.ReadString(s, chave, padrao);
  return true;
}

bool TCamposIni::LerInteiro(TSecaoIni secao, std::string_view chave, std::int64_t padrao,
                            std::int64_t& valor) const {
  std::string s = Secao(secao);
  if (s.empty()) return false;
  valor = FIni.ReadInteger(s, chave, padrao);
  return true;
}

bool TCamposIni::LerLogico(TSecaoIni secao, std::string_view chave, bool padrao, bool& valor) const {
  std::string s = Secao(secao);
  if (s.empty()) return false;
  valor = FIni.ReadBool(s, chave, padrao);
  return true;
}

// The write is silently skipped when the section name is empty, so Sessao keys are written only
// when the tree has a session name.
void TCamposIni::GravarTexto(TSecaoIni secao, std::string_view chave, std::string_view valor) {
  if (std::string s = Secao(secao); !s.empty()) FIniGravar->WriteString(s, chave, valor);
}

void TCamposIni::GravarInteiro(TSecaoIni secao, std::string_view chave, std::int64_t valor) {
  if (std::string s = Secao(secao); !s.empty()) FIniGravar->WriteInteger(s, chave, valor);
}

void TCamposIni::GravarLogico(TSecaoIni secao, std::string_view chave, bool valor) {
  if (std::string s = Secao(secao); !s.empty()) FIniGravar->WriteBool(s, chave, valor);
}

// The id always lives under the DFe section, whatever section the secret's own key is in. Without
// a valid id, reading gets "" and writing with criar makes one and stores it in the INI, so the
// first non-empty secret saved creates the id and saving only empty secrets never does.
std::string TCamposIni::IdSegredos(bool criar) {
  std::string id = FIni.ReadString("DFe", kChaveIdSegredos, "");
  if (IdSegredosValido(id)) return id;
  if (!criar) return "";
  id = NovoIdSegredos();
  FIniGravar->WriteString("DFe", kChaveIdSegredos, id);
  return id;
}

// Moves a secret between the INI and the vault file: the INI key holds only kMarcaSegredo, and the
// vault entry is named id + "." + nome, for example the id followed by ".Proxy.Senha".
void TCamposIni::Segredo(TSecaoIni secao, std::string_view chave, std::string_view nome, const std::string& valor,
                         const std::function<void(const std::string&)>& setter, TSegredoLegado legado,
                         std::string_view chaveLegado, bool padraoVazio) {
  const std::string s = Secao(secao);
  if (s.empty()) return;
  TCofreSegredos cofre(FConf.ArquivoSegredos());
  if (FGravando) {
    // The INI only says where the secret is; an older value under the key
    // is replaced.
    std::string id = IdSegredos(!valor.empty());
    // An empty value creates no id; if an id already exists, its entry is overwritten with the
    // Base64 of the empty string, so the old secret does not survive in the vault.
    if (!id.empty()) cofre.Gravar(id + "." + std::string(nome), EncodeBase64(valor));
    // An empty value writes an empty key, not the marker, so a later read takes the older-format
    // path and gets an empty secret.
    FIniGravar->WriteString(s, chave, valor.empty() ? std::string_view() : kMarcaSegredo);
    return;
  }

  // For a missing key, padraoVazio decides the result: empty, or the current value, which under
  // TSegredoLegado::Texto reaches the setter unchanged, as for CSRT.
  const std::string lido = FIni.ReadString(s, chave, padraoVazio ? std::string() : valor);
  std::string segredo;
  // The marker sends the read to the vault; with no valid id in the INI the secret stays empty,
  // and an entry that is not valid Base64 throws, naming the vault file.
  if (lido == kMarcaSegredo) {
    std::string id = IdSegredos(false);
    if (!id.empty() && !DecodeBase64(cofre.Ler(id + "." + std::string(nome)), segredo)) {
      throw EVIZuDFeException("Segredo \"" + std::string(nome) + "\" inválido no arquivo \"" + cofre.Arquivo() +
                              "\"");
    }
  } else {
    // Older formats kept the secret in the INI itself: as text, as Base64, or as Base64 of text
    // scrambled with chaveLegado. Base64 that does not decode gives an empty secret instead of an
    // exception.
    switch (legado) {
      case TSegredoLegado::Texto:
        segredo = lido;
        break;
      case TSegredoLegado::Base64:
        if (!DecodeBase64(lido, segredo)) segredo.clear();
        break;
      case TSegredoLegado::Base64Embaralhado:
        if (DecodeBase64(lido, segredo)) {
          segredo = EmbaralharComChave(segredo, chaveLegado);
        } else {
          segredo.clear();
        }
        break;
    }
  }
  // The setter runs on every read that reached this point, even with an empty secret, so reading
  // replaces the field's current value.
  setter(segredo);
}

// ---- Branch base --------------------------------------------------------------------------

TDFeSSL* TRamoConf::SSL() const {
  // Null when the tree has no owner; the setters below then only store their field, and no facade
  // is touched.
  IVIZuDFeDonoConfiguracoes* dono = FConfiguracoes.Dono();
  return dono != nullptr ? &dono->SSL() : nullptr;
}

// Both directions run the same CamposIni list; the overload of TCamposIni picked by the INI's
// constness chooses writing or reading, so the keys saved and the keys read cannot drift apart.
void TRamoConf::GravarIni(TMemIniFile& ini) {
  TCamposIni campos(FConfiguracoes, ini);
  CamposIni(campos);
}

void TRamoConf::LerIni(const TMemIniFile& ini) {
  TCamposIni campos(FConfiguracoes, ini);
  CamposIni(campos);
}

// ---- General ----------------------------------------------------------------------------------

namespace {

// One row of library choices that a named SSLLib value stands for.
struct TPresetSSL {
  TSSLLib lib;
  TSSLCryptLib crypt;
  TSSLHttpLib http;
  TSSLXmlSignLib xmlSign;
};

// RecalcularSSLLib takes the first row whose three libraries match, so row order decides which
// name a shared combination gets.
constexpr TPresetSSL kPresets[] = {
    {libNone, cryNone, httpNone, xsNone},
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};

}  // namespace

// A value with no row, such as libCustom, is only stored in FSSLLib, and the three libraries stay
// as they are.
void TGeralConf::SetSSLLib(TSSLLib valor) {
  for (const auto& p : kPresets) {
    if (p.lib != valor) continue;
    // The three setters must not recompute the preset half-way; whatever
    // happens, the recomputation comes back, and a library refused by the
    // facade leaves SSLLib telling the libraries actually in force.
    FRecalcularSSLLib = false;
    try {
      SetSSLCryptLib(p.crypt);
      SetSSLHttpLib(p.http);
      SetSSLXmlSignLib(p.xmlSign);
    } catch (...) {
      FRecalcularSSLLib = true;
      RecalcularSSLLib();
      throw;
    }
    FRecalcularSSLLib = true;
    break;
  }
  // Set last, after the three setters ran with recomputation off, so no intermediate name is left
  // in FSSLLib.
  FSSLLib = valor;
}

// Reverse of the presets: cryOpenSSL, httpOpenSSL and xsLibXml2 give libOpenSSL, while cryOpenSSL
// with httpWinHttp matches no row and gives libCustom. Nothing is done while SetSSLLib has
// FRecalcularSSLLib off.
void TGeralConf::RecalcularSSLLib() {
  if (!FRecalcularSSLLib) return;
  for (const auto& p : kPresets) {
    if (p.crypt == FSSLCryptLib && p.http == FSSLHttpLib && p.xmlSign == FSSLXmlSignLib) {
      FSSLLib = p.lib;
      return;
    }
  }
  FSSLLib = libCustom;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor) {
  // The facade is set before the field, so when it throws, FSSLCryptLib keeps the library the
  // facade still uses; the HTTP and XML-signing setters below follow the same order.
  if (TDFeSSL* ssl = SSL()) ssl->SetSSLCryptLib(valor);
  FSSLCryptLib = valor;
  RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor) {
  if (TDFeSSL* ssl = SSL()) ssl->SetSSLHttpLib(valor);
  FSSLHttpLib = valor;
  RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
  if (TDFeSSL* ssl = SSL()) ssl->SetSSLXmlSignLib(valor);
  FSSLXmlSignLib = valor;
  RecalcularSSLLib();
}

// The numeric code is taken from the enum's text form, not from its ordinal.
int TGeralConf::FormaEmissaoCodigo() const { return InteiroDeTexto(TipoEmissaoParaTexto(FFormaEmissao)); }

// A stored format with none of the five markers is not used: "Erro: %MSG%" is returned as stored,
// while a plain "Erro" gives kFormatoAlertaPadrao. The stored text itself is never changed here.
std::string TGeralConf::FormatoAlerta() const {
  bool temMarcador = false;
  for (std::string_view m : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"}) {
    if (FFormatoAlerta.find(m) != std::string::npos) temMarcador = true;
  }
  return temMarcador ? FFormatoAlerta : std::string(kFormatoAlertaPadrao);
}

// SSLLib is copied first and the three libraries after it, so a source with a custom combination
// ends with its own libraries, and the last recomputation names them as the source does.
void TGeralConf::Assign(const TGeralConf& origem) {
  SetSSLLib(origem.SSLLib());
  SetSSLCryptLib(origem.SSLCryptLib());
  SetSSLHttpLib(origem.SSLHttpLib());
  SetSSLXmlSignLib(origem.SSLXmlSignLib());
  SetFormaEmissao(origem.FormaEmissao());
  Salvar = origem.Salvar;
  ExibirErroSchema = origem.ExibirErroSchema;
  SetFormatoAlerta(origem.FormatoAlerta());
  RetirarAcentos = origem.RetirarAcentos;
  RetirarEspacos = origem.RetirarEspacos;
  ValidarDigest = origem.ValidarDigest;
}

void TGeralConf::CamposIni(TCamposIni& c) {
  // Each call binds one key to a getter for writing and a setter for reading, so a library read
  // from the INI reaches the facade. SSLLib has no key of its own; it follows from the three
  // libraries read.
  c.Enum(kDFe, "SSLCryptLib", SSLCryptLib(), cryWinCrypt, [this](TSSLCryptLib v) { SetSSLCryptLib(v); });
  c.Enum(kDFe, "SSLHttpLib", SSLHttpLib(), httpIndy, [this](TSSLHttpLib v) { SetSSLHttpLib(v); });
  c.Enum(kDFe, "SSLXmlSignLib", SSLXmlSignLib(), xsLibXml2, [this](TSSLXmlSignLib v) { SetSSLXmlSignLib(v); });
  c.Enum(kSessao, "FormaEmissao", FormaEmissao(), teOffLine, [this](TfscTipoEmissao v) { SetFormaEmissao(v); });
  c(kSessao, "SalvarGer", Salvar);
  c(kSessao, "ExibirErroSchema", ExibirErroSchema);
  c(kSessao, "FormatoAlerta", FormatoAlerta(), [this](const std::string& v) { SetFormatoAlerta(v); });
  c(kSessao, "RetirarAcentos", RetirarAcentos);
  c(kSessao, "RetirarEspacos", RetirarEspacos);
  c(kSessao, "IdentarXML", IdentarXML);
  c(kSessao, "ValidarDigest", ValidarDigest);
}

void TGeralConf::LerIni(const TMemIniFile& ini) {
  // The libraries come first: when the facade refuses one, the branch goes
  // back to the libraries it had, so nothing is left half-read.
  const TSSLCryptLib crypt = FSSLCryptLib;
  const TSSLHttpLib http = FSSLHttpLib;
  const TSSLXmlSignLib xmlSign = FSSLXmlSignLib;
  try {
    TRamoConf::LerIni(ini);
  } catch (...) {
    // The old libraries go back through the setters, so the facade returns to them as well, and
    // the first exception is rethrown.
    SetSSLCryptLib(crypt);
    SetSSLHttpLib(http);
    SetSSLXmlSignLib(xmlSign);
    throw;
  }
}

// ---- Web services ------------------------------------------------------------------------------

void TWebServicesConf::SetUF(std::string_view valor) {
  // An abbreviation with no state code (code ≤ 0) is ignored, so FUF and FUFCodigo always change
  // together.
  int codigo = SiglaUFParaCodigoUF(valor);
  if (codigo <= 0) return;
  FUF = std::string(valor);
  FUFCodigo = codigo;
}

// Like FormaEmissaoCodigo: the code comes from the environment's text form.
int TWebServicesConf::AmbienteCodigo() const { return InteiroDeTexto(TipoAmbienteParaTexto(Ambiente)); }

void TWebServicesConf::SetProxyHost(std::string_view valor) {
  // An unchanged value returns early and does not reach the facade; each proxy, timeout and
  // SSL-type setter below does the same.
  if (valor == FProxyHost) return;
  FProxyHost = std::string(valor);
  if (TDFeSSL* ssl = SSL()) ssl->ProxyHost = FProxyHost;
}

void TWebServicesConf::SetProxyPort(std::string_view valor) {
  if (valor == FProxyPort) return;
  FProxyPort = std::string(valor);
  if (TDFeSSL* ssl = SSL()) ssl->ProxyPort = FProxyPort;
}

void TWebServicesConf::SetProxyUser(std::string_view valor) {
  if (valor == FProxyUser) return;
  FProxyUser = std::string(valor);
  if (TDFeSSL* ssl = SSL()) ssl->ProxyUser = FProxyUser;
}

void TWebServicesConf::SetProxyPass(std::string_view valor) {
  if (valor == FProxyPass) return;
  FProxyPass = std::string(valor);
  if (TDFeSSL* ssl = SSL()) ssl->ProxyPass = FProxyPass;
}

void TWebServicesConf::SetTimeOut(std::int32_t valor) {
  if (valor == FTimeOut) return;
  FTimeOut = valor;
  if (TDFeSSL* ssl = SSL()) ssl->TimeOut = valor;
}

void TWebServicesConf::SetTimeOutPorThread(bool valor) {
  if (valor == FTimeOutPorThread) return;
  FTimeOutPorThread = valor;
  if (TDFeSSL* ssl = SSL()) ssl->TimeOutPorThread = valor;
}

void TWebServicesConf::SetSSLType(TSSLType valor) {
  if (valor == FSSLType) return;
  FSSLType = valor;
  if (TDFeSSL* ssl = SSL()) ssl->SSLType = valor;
}

// An empty or blank name, or a path that is not a regular file, gives "". The error_code overload
// makes a failed status check count as no file instead of throwing.
std::string TWebServicesConf::LerParamsIniServicos() {
  const std::string arquivo = Aparar(FConfiguracoes.Arquivos().IniServicos());
  std::error_code ec;
  if (arquivo.empty() || !fs::is_regular_file(arquivo, ec)) return "";
  return LerArquivoInteiro(arquivo);
}

std::string TWebServicesConf::LerParamsInterno() { return LerRecursoDeTexto(ResourceName); }

// An external services INI overrides the built-in resource; one that exists but is empty also
// falls back to the resource, and a resource never registered under ResourceName throws.
void TWebServicesConf::LerParams() {
  std::string texto = LerParamsIniServicos();
  if (texto.empty()) texto = LerParamsInterno();
  SetParams(DividirLinhas(texto));
}

// Setters are used where they exist, so the facade takes the copied proxy, timeout and SSL-type
// values. An abbreviation SetUF rejects leaves the current state in place.
void TWebServicesConf::Assign(const TWebServicesConf& origem) {
  ResourceName = origem.ResourceName;
  Visualizar = origem.Visualizar;
  SetUF(origem.UF());
  Ambiente = origem.Ambiente;
  SetProxyHost(origem.ProxyHost());
  SetProxyPort(origem.ProxyPort());
  SetProxyUser(origem.ProxyUser());
  SetProxyPass(origem.ProxyPass());
  AguardarConsultaRet = origem.AguardarConsultaRet;
  SetTentativas(origem.Tentativas());
  SetIntervaloTentativas(origem.IntervaloTentativas());
  AjustaAguardaConsultaRet = origem.AjustaAguardaConsultaRet;
  Salvar = origem.Salvar;
  SetParams(origem.Params());
  SetTimeOut(origem.TimeOut());
  SetTimeOutPorThread(origem.TimeOutPorThread());
  QuebradeLinha = origem.QuebradeLinha;
  TimeZoneConf.Assign(origem.TimeZoneConf);
  SetSSLType(origem.SSLType());
}

void TWebServicesConf::CamposIni(TCamposIni& c) {
  c(kDFe, "UF", UF(), [this](const std::string& v) { SetUF(v); });
  c.Enum(kDFe, "TimeZone.Modo", TimeZoneConf.ModoDeteccao(), tzManual,
         [this](TTimeZoneModoDeteccao v) { TimeZoneConf.SetModoDeteccao(v); });
  c(kDFe, "TimeZone.Str", TimeZoneConf.TimeZoneStr(), [this](const std::string& v) { TimeZoneConf.SetTimeZoneStr(v); });
  c(kProxy, "Servidor", ProxyHost(), [this](const std::string& v) { SetProxyHost(v); });
  c(kProxy, "Porta", ProxyPort(), [this](const std::string& v) { SetProxyPort(v); });
  c(kProxy, "Usuario", ProxyUser(), [this](const std::string& v) { SetProxyUser(v); });
  // The older format scrambled the password with ChaveCryptINI, else with
  // the host just read.
  const std::string& chave = FConfiguracoes.ChaveCryptINI.empty() ? ProxyHost() : FConfiguracoes.ChaveCryptINI;
  // Stored under "Senha" in the Proxy section, with "Proxy.Senha" as the vault entry. When
  // reading, chave can already be the host set by the "Servidor" line above, since the calls run
  // in order.
  c.Segredo(kProxy, "Senha", "Proxy.Senha", ProxyPass(), [this](const std::string& v) { SetProxyPass(v); },
            TSegredoLegado::Base64Embaralhado, chave);
  // No setter: the enum field is bound directly, with taHomologacao as the default for a missing
  // key.
  c.Enum(kSessao, "Ambiente", Ambiente, taHomologacao);
  c(kSessao, "SalvarWS", Salvar);
  c(kSessao, "Timeout", TimeOut(), [this](std::int32_t v) { SetTimeOut(v); });
  c(kSessao, "TimeoutPorThread", TimeOutPorThread(), [this](bool v) { SetTimeOutPorThread(v); });
  c(kSessao, "Visualizar", Visualizar);
  c(kSessao, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
  c(kSessao, "AguardarConsultaRet", AguardarConsultaRet);
  c(kSessao, "IntervaloTentativas", IntervaloTentativas(), [this](std::uint32_t v) { SetIntervaloTentativas(v); });
  c(kSessao, "Tentativas", Tentativas(), [this](int v) { SetTentativas(v); });
  c.Enum(kSessao, "SSLType", SSLType(), LT_SSHv2, [this](TSSLType v) { SetSSLType(v); });
  c(kSessao, "QuebradeLinha", QuebradeLinha);
}

// The INI's time-zone values are applied to a scratch copy, so the branch's own TimeZoneConf stays
// as it is; if the setters refuse a value by throwing, that happens before anything is read.
void TWebServicesConf::ValidarIni(const TMemIniFile& ini) const {
  const std::int64_t modo = ini.ReadInteger("DFe", "TimeZone.Modo", TimeZoneConf.ModoDeteccao());
  TTimeZoneConf prova;
  prova.Assign(TimeZoneConf);
  // A mode outside 0..tzManual is not applied to the copy; the zone text is still tried against
  // the copied mode.
  if (modo >= 0 && modo <= tzManual) prova.SetModoDeteccao(static_cast<TTimeZoneModoDeteccao>(modo));
  prova.SetTimeZoneStr(ini.ReadString("DFe", "TimeZone.Str", TimeZoneConf.TimeZoneStr()));
}

void TWebServicesConf::LerIni(const TMemIniFile& ini) {
  // The time zone is checked before any key of this branch is read, so a refused zone leaves the
  // branch unchanged.
  ValidarIni(ini);
  TRamoConf::LerIni(ini);
}

// ---- Certificates ------------------------------------------------------------------------------

void TCertificadosConf::SetURLPFX(std::string_view valor) {
  // Unchanged values return early; a new value is stored, then passed to the facade when there is
  // an owner. The other certificate setters follow the same pattern.
  if (valor == FURLPFX) return;
  FURLPFX = std::string(valor);
  if (TDFeSSL* ssl = SSL()) ssl->SetURLPFX(FURLPFX);
}

void TCertificadosConf::SetArquivoPFX(std::string_view valor) {
  if (valor == FArquivoPFX) return;
  FArquivoPFX = std::string(valor);
  if (TDFeSSL* ssl = SSL()) ssl->SetArquivoPFX(FArquivoPFX);
}

void TCertificadosConf::SetDadosPFX(std::string_view valor) {
  if (valor == FDadosPFX) return;
  FDadosPFX = std::string(valor);
  if (TDFeSSL* ssl = SSL()) ssl->SetDadosPFX(FDadosPFX);
}

void TCertificadosConf::SetNumeroSerie(std::string_view valor) {
  if (valor == FNumeroSerie) return;
  // The normalized form is stored and sent to the facade.
  FNumeroSerie = NormalizarNumeroSerie(valor);
  if (TDFeSSL* ssl = SSL()) ssl->SetNumeroSerie(FNumeroSerie);
}

// FSenha holds the password only scrambled with FK; the plain text is rebuilt on every call.
std::string TCertificadosConf::Senha() const { return EmbaralharComChave(FSenha, FK); }

void TCertificadosConf::SetSenha(std::string_view valor) {
  // The early return needs a key already set, since an empty FK means no password yet. Any other
  // value gets a new time-based key, and only the facade receives the plain text.
  if (!FK.empty() && EmbaralharComChave(valor, FK) == FSenha) return;
  FK = ChaveDoMomento();
  FSenha = EmbaralharComChave(valor, FK);
  if (TDFeSSL* ssl = SSL()) ssl->SetSenha(valor);
}

// No equality check: the repository is always stored and pushed to the facade.
void TCertificadosConf::SetRepositorio(const TDFeSSLRepositorio& valor) {
  FRepositorio = valor;
  if (TDFeSSL* ssl = SSL()) ssl->Repositorio = valor;
}

// Senha() returns plain text, so SetSenha rescrambles it under this branch's own new key.
void TCertificadosConf::Assign(const TCertificadosConf& origem) {
  SetDadosPFX(origem.DadosPFX());
  SetSenha(origem.Senha());
  SetNumeroSerie(origem.NumeroSerie());
  SetArquivoPFX(origem.ArquivoPFX());
  SetURLPFX(origem.URLPFX());
  SetRepositorio(origem.Repositorio());
}

void TCertificadosConf::CamposIni(TCamposIni& c) {
  c(kDFe, "URLPFX", URLPFX(), [this](const std::string& v) { SetURLPFX(v); });
  c(kDFe, "ArquivoPFX", ArquivoPFX(), [this](const std::string& v) { SetArquivoPFX(v); });
  // Older INI files kept DadosPFX as Base64, and Senha as Base64 scrambled with ChaveCryptINI.
  c.Segredo(kDFe, "DadosPFX", "Certificados.DadosPFX", DadosPFX(), [this](const std::string& v) { SetDadosPFX(v); },
            TSegredoLegado::Base64);
  c.Segredo(kDFe, "Senha", "Certificados.Senha", Senha(), [this](const std::string& v) { SetSenha(v); },
            TSegredoLegado::Base64Embaralhado, FConfiguracoes.ChaveCryptINI);
  c(kDFe, "NumeroSerie", NumeroSerie(), [this](const std::string& v) { SetNumeroSerie(v); });
  c(kDFe, "VerificarValidade", VerificarValidade);
}

// ---- Files -------------------------------------------------------------------------------------

std::string TOrdenacaoPathItem::DisplayName() const {
  // Text shown for each ordering item; opIE falls through to the empty string.
  switch (Item) {
    case opNenhum:
      return "(nenhum)";
    case opCNPJ:
      return "CNPJ";
    case opModelo:
      return "Modelo";
    case opData:
      return "Data";
    case opLiteral:
      return "Literal";
    case opIE:
      break;
  }
  return "";
}

// A blank path becomes PastaRaiz() + "Docs". CaminhoComBarra normalizes the result, which is
// written back to the member, so later calls return the same stored path.
std::string TArquivosConf::PathSalvar() const {
  if (Aparar(FPathSalvar).empty()) FPathSalvar = PastaRaiz() + "Docs";
  FPathSalvar = CaminhoComBarra(FPathSalvar);
  return FPathSalvar;
}

std::string TArquivosConf::PastaSchemasPadrao() const { return PastaRaiz() + "Schemas"; }

std::string TArquivosConf::PathSchemas() const {
  if (Aparar(FPathSchemas).empty()) FPathSchemas = PastaSchemasPadrao();
  FPathSchemas = CaminhoComBarra(FPathSchemas);
  return FPathSchemas;
}

// The default name, ResourceName + ".ini" under PastaRaiz(), is fixed on first call; a later
// change of ResourceName does not change it.
std::string TArquivosConf::IniServicos() const {
  if (FIniServicos.empty()) FIniServicos = PastaRaiz() + FConfiguracoes.WebServices().ResourceName + ".ini";
  return FIniServicos;
}

// The flags are coupled: a day split needs a month split. Turning the month off also clears the
// day, and turning the day on sets the month.
void TArquivosConf::SetSepararPorMes(bool valor) {
  FSepararPorMes = valor;
  if (!valor) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool valor) {
  FSepararPorDia = valor;
  if (valor) FSepararPorMes = true;
}

// create_directories builds every missing level; an empty path or an existing folder passes
// through unchanged, and a failure throws with the system's message.
std::string TArquivosConf::CriarPasta(std::string pasta) {
  std::error_code ec;
  if (!pasta.empty() && !fs::is_directory(pasta, ec)) {
    fs::create_directories(pasta, ec);
    if (ec) {
      throw EVIZuDFeException("Não foi possível criar a pasta \"" + pasta + "\": " + ec.message());
    }
  }
  return pasta;
}

// A delimiter is added only when the path does not already end with one, and the new level is
// created at once.
std::string TArquivosConf::AdicionarNivel(std::string pasta, std::string_view nivel) {
  if (pasta.empty() || pasta.back() != kDelimitadorPasta) pasta += kDelimitadorPasta;
  pasta += nivel;
  return CriarPasta(std::move(pasta));
}

TDateTime TArquivosConf::AgoraNoEstado() const {
  // The tree's own state and zone setting, as the documents are dated.
  struct TLeitura : IVIZuDFeConfiguracaoLeitura {
    const TConfiguracoes& c;
    explicit TLeitura(const TConfiguracoes& conf) : c(conf) {}
    const TTimeZoneConf& TimeZoneConf() const override { return c.WebServices().TimeZoneConf; }
    std::string UF() const override { return c.WebServices().UF(); }
  };
  const IVIZuDFeDonoConfiguracoes* dono = FConfiguracoes.Dono();
  // The owner's clock is used when there is an owner, else Now(); DataHoraNaUF then moves that
  // moment to the configured state.
  return DataHoraNaUF(TLeitura(FConfiguracoes), dono != nullptr ? dono->Agora() : Now());
}

std::string TArquivosConf::GetPath(std::string_view APath, std::string_view ALiteral, std::string_view CNPJ,
                                   std::string_view IE, TDateTime Data, std::string_view ModeloDescr) {
  std::string pasta = APath.empty() ? PathSalvar() : std::string(APath);

  // The order is built only when empty, from the flags, in the sequence CNPJ, IE, model, date,
  // literal. Once filled, it is kept, and later flag changes do not rebuild it.
  if (OrdenacaoPath.Count() == 0) {
    if (SepararPorCNPJ) OrdenacaoPath.Add().Item = opCNPJ;
    if (SepararPorIE) OrdenacaoPath.Add().Item = opIE;
    if (SepararPorModelo) OrdenacaoPath.Add().Item = opModelo;
    if (SepararPorAno || SepararPorMes() || SepararPorDia()) OrdenacaoPath.Add().Item = opData;
    if (AdicionarLiteral) OrdenacaoPath.Add().Item = opLiteral;
  }

  auto nivel = [&pasta](std::string_view texto) {
    if (pasta.empty() || pasta.back() != kDelimitadorPasta) pasta += kDelimitadorPasta;
    pasta += texto;
  };

  for (int i = 0; i < OrdenacaoPath.Count(); ++i) {
    switch (OrdenacaoPath.Items(i).Item) {
      case opCNPJ: {
        // With no digits in CNPJ, the certificate's CNPJ from the facade is used; when both are
        // empty, no level is added.
        std::string digitos = SomenteDigitos(CNPJ);
        if (digitos.empty()) {
          if (TDFeSSL* ssl = SSL()) digitos = SomenteDigitos(ssl->CertCNPJ());
        }
        if (!digitos.empty()) nivel(digitos);
        break;
      }
      case opIE: {
        std::string digitos = SomenteDigitos(IE);
        if (!digitos.empty()) nivel(digitos);
        break;
      }
      case opModelo: {
        std::string modelo(ModeloDescr);
        if (modelo.empty()) {
          if (IVIZuDFeDonoConfiguracoes* dono = FConfiguracoes.Dono()) modelo = dono->GetNomeModeloDFe();
        }
        // An empty model still calls nivel, which adds only a delimiter.
        nivel(modelo);
        break;
      }
      case opData: {
        int ano = 0, mes = 0, dia = 0;
        // Data 0 means now, in the configured state.
        DecodeDate(Data == 0 ? AgoraNoEstado() : Data, ano, mes, dia);
        // For month 3 and day 7: with year, month and day flags the levels are the four-digit
        // year, "03" and "07". Without the year flag, year and month join in one level, the year
        // followed by "03", and "07" comes after it.
        if (SepararPorAno) nivel(InteiroComZeros(ano, 4));
        if (SepararPorMes()) {
          if (SepararPorAno) {
            nivel(InteiroComZeros(mes, 2));
          } else {
            nivel(InteiroComZeros(ano, 4) + InteiroComZeros(mes, 2));
          }
          if (SepararPorDia()) nivel(InteiroComZeros(dia, 2));
        }
        break;
      }
      case opLiteral: {
        // A base that already ends with the literal (with or without its
        // final "/") gets no second one.
        std::string_view atual = pasta;
        if (!atual.empty() && atual.back() == kDelimitadorPasta) atual.remove_suffix(1);
        if (!ALiteral.empty() && !atual.ends_with(ALiteral)) nivel(ALiteral);
        break;
      }
      case opNenhum:
        break;
    }
  }
  // The whole chain is created before it is returned.
  return CriarPasta(std::move(pasta));
}

// An empty PathDownload is replaced for good by PathSalvar(). The name level keeps only letters
// and digits and is not created here; GetPath creates the final folder.
std::string TArquivosConf::BaseDownload(std::string_view xNome) {
  if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
  std::string base = DownloadDFe.PathDownload;
  if (DownloadDFe.SepararPorNome && !xNome.empty()) {
    if (base.empty() || base.back() != kDelimitadorPasta) base += kDelimitadorPasta;
    base += SomenteLetrasDigitos(xNome);
  }
  return base;
}

std::string TArquivosConf::GetPathDownload(std::string_view xNome, std::string_view CNPJ, std::string_view IE,
                                           TDateTime Data) {
  return GetPath(BaseDownload(xNome), "Down", CNPJ, IE, Data, "");
}

std::string TArquivosConf::GetPathDownloadEvento(TfscTpEvento tipoEvento, std::string_view xNome,
                                                 std::string_view CNPJ, std::string_view IE, TDateTime Data) {
  std::string pasta = GetPath(BaseDownload(xNome), "Evento", CNPJ, IE, Data, "");
  // Under the "Evento" literal, and only when AdicionarLiteral is set, one more level named after
  // the event type is added and created.
  return AdicionarLiteral ? AdicionarNivel(std::move(pasta), TpEventoParaNome(tipoEvento)) : pasta;
}

// Month is set before day, so a source with the day split on forces the month on through
// SetSepararPorDia. The ordering list is rebuilt item by item after Clear.
void TArquivosConf::Assign(const TArquivosConf& origem) {
  SetPathSalvar(origem.PathSalvar());
  SetPathSchemas(origem.PathSchemas());
  SetIniServicos(origem.IniServicos());
  Salvar = origem.Salvar;
  AdicionarLiteral = origem.AdicionarLiteral;
  SepararPorCNPJ = origem.SepararPorCNPJ;
  SepararPorIE = origem.SepararPorIE;
  SepararPorModelo = origem.SepararPorModelo;
  SetSepararPorMes(origem.SepararPorMes());
  SetSepararPorDia(origem.SepararPorDia());
  DownloadDFe.Assign(origem.DownloadDFe);
  OrdenacaoPath.Clear();
  for (int i = 0; i < origem.OrdenacaoPath.Count(); ++i) OrdenacaoPath.Add().Assign(origem.OrdenacaoPath.Items(i));
}

void TArquivosConf::CamposIni(TCamposIni& c) {
  // The getters fill in their defaults, so saving writes the resolved paths and services file
  // name, not blanks.
  c(kSessao, "PathSalvar", PathSalvar(), [this](const std::string& v) { SetPathSalvar(v); });
  c(kSessao, "PathSchemas", PathSchemas(), [this](const std::string& v) { SetPathSchemas(v); });
  c(kSessao, "IniServicos", IniServicos(), [this](const std::string& v) { SetIniServicos(v); });
  c(kSessao, "SalvarArq", Salvar);
  c(kSessao, "AdicionarLiteral", AdicionarLiteral);
  c(kSessao, "SepararPorCNPJ", SepararPorCNPJ);
  c(kSessao, "SepararPorIE", SepararPorIE);
  c(kSessao, "SepararPorModelo", SepararPorModelo);
  c(kSessao, "SepararPorAno", SepararPorAno);
  c(kSessao, "SepararPorMes", SepararPorMes(), [this](bool v) { SetSepararPorMes(v); });
  c(kSessao, "SepararPorDia", SepararPorDia(), [this](bool v) { SetSepararPorDia(v); });
  c(kSessao, "Download.PathDownload", DownloadDFe.PathDownload);
  c(kSessao, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

// ---- Technical responsible -----------------------------------------------------------------

void TRespTecConf::Assign(const TRespTecConf& origem) {
  IdCSRT = origem.IdCSRT;
  CSRT = origem.CSRT;
}

void TRespTecConf::CamposIni(TCamposIni& c) {
  c(kSessao, "IdCSRT", IdCSRT);
  // padraoVazio false with plain-text legacy: an older INI holding CSRT as text is read as it is,
  // and a missing key keeps the current CSRT.
  c.Segredo(kSessao, "CSRT", "RespTec.CSRT", CSRT, [this](const std::string& v) { CSRT = v; },
            TSegredoLegado::Texto, "", false);
}

// ---- Root --------------------------------------------------------------------------------------

TConfiguracoes::TConfiguracoes(IVIZuDFeDonoConfiguracoes* dono, TSemRamos) : FDono(dono) {}

// Builds the branches at once; each one keeps a reference to this tree.
TConfiguracoes::TConfiguracoes(IVIZuDFeDonoConfiguracoes* dono) : FDono(dono) { CriarRamos(); }

TConfiguracoes::TConfiguracoes(IVIZuDFeDonoConfiguracoes* dono, std::string_view sessaoIni) : FDono(dono) {
  CriarRamos();
  // Set after CriarRamos, which clears FSessaoIni.
  SetSessaoIni(sessaoIni);
}

TConfiguracoes::~TConfiguracoes() = default;

// Resets the session name and ChaveCryptINI, then replaces every branch; assigning the unique_ptr
// members destroys any branches built earlier.
void TConfiguracoes::CriarRamos() {
  FSessaoIni.clear();
  ChaveCryptINI.clear();
  FGeral = CriarGeralConf();
  FWebServices = CriarWebServicesConf();
  FCertificados = CriarCertificadosConf();
  FArquivos = CriarArquivosConf();
  FRespTec = CriarRespTecConf();
}

std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeralConf() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServicesConf() {
  return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificadosConf() {
  return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivosConf() { return std::make_unique<TArquivosConf>(*this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CriarRespTecConf() { return std::make_unique<TRespTecConf>(*this); }

// An empty FArquivoSegredos means the default vault file.
std::string TConfiguracoes::ArquivoSegredos() const {
  return FArquivoSegredos.empty() ? ArquivoDeSegredosPadrao() : FArquivoSegredos;
}

void TConfiguracoes::Assign(const TConfiguracoes& origem) {
  // Copying onto itself returns at once; otherwise each branch copies through its own Assign.
  if (&origem == this) return;
  Geral().Assign(origem.Geral());
  WebServices().Assign(origem.WebServices());
  Certificados().Assign(origem.Certificados());
  Arquivos().Assign(origem.Arquivos());
  RespTec().Assign(origem.RespTec());
}

void TConfiguracoes::GravarIni(TMemIniFile& ini) {
  // Each branch writes with its own TCamposIni; the secrets id is created when the first non-empty
  // secret is saved.
  Geral().GravarIni(ini);
  WebServices().GravarIni(ini);
  Certificados().GravarIni(ini);
  Arquivos().GravarIni(ini);
  RespTec().GravarIni(ini);
}

void TConfiguracoes::LerIni(const TMemIniFile& ini) {
  // The time zone is probed first, so a refused zone stops the read before any branch changes.
  WebServices().ValidarIni(ini);
  // A secrets file that cannot be read fails here, before any change.
  if (!ini.ReadString("DFe", TCamposIni::kChaveIdSegredos, "").empty()) {
    LerArquivoDeSegredos(ArquivoSegredos(), "Arquivo de segredos da configuração");
  }
  // Branches are read in turn; a branch that throws stops the rest, and branches already read keep
  // their new values.
  Geral().LerIni(ini);
  WebServices().LerIni(ini);
  Certificados().LerIni(ini);
  Arquivos().LerIni(ini);
  RespTec().LerIni(ini);
}

void TConfiguracoes::LerParams(std::string_view NomeArqParams) {
  const std::string arquivo(NomeArqParams);
  std::error_code ec;
  // Unlike TWebServicesConf::LerParams, a missing file throws and there is no fallback to the
  // built-in resource.
  if (!fs::is_regular_file(arquivo, ec)) {
    throw EVIZuDFeException("Arquivo de Parâmetro não encontrado: " + arquivo);
  }
  // The file's lines replace the services parameters, CR LF or LF alike.
  WebServices().SetParams(DividirLinhas(LerArquivoInteiro(arquivo)));
}

}  // namespace vizu
