// Configuration tree of a fiscal-document component, neutral of the
// document kind: general, web-service, certificate, file and
// technical-responsible settings, the folder composition of saved files,
// and the INI reading and writing of the whole tree.
//
// Several setters forward their value at once to the owning component's
// security facade, so setting the configuration is enough to configure the
// facade. The tree also works without an owner (nothing is forwarded then).
//
// Fixed folders of the original program live below the program's root
// folder (PastaRaiz). Secrets (certificate and proxy passwords, PKCS#12
// bytes, CSRT, CSC) never go into an INI file: the INI names the user-only
// secrets file in their place (see TCamposIni).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilFilesIO.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/security/VIZuDFeSSL.h"

namespace vizu {

class TConfiguracoes;

// What the tree reads of the fiscal-document component that owns it.
class IVIZuDFeDonoConfiguracoes {
 public:
  virtual ~IVIZuDFeDonoConfiguracoes() = default;
  // The component's security facade, which receives the forwarded settings.
  virtual TDFeSSL& SSL() = 0;
  // "NFe" or "NFCe" for the NF-e component.
  virtual std::string GetNomeModeloDFe() const = 0;
  // The component's clock (the computer's local date-time); tests replace it.
  virtual TDateTime Agora() const { return Now(); }
};

// Built-in texts the tree reads by resource name (the service-address
// tables register theirs under their resource name).
void RegistrarRecursoDeTexto(std::string_view nome, std::string texto);
// The text registered under the name; throws EVIZuDFeException "Recurso
// <nome> não encontrado" when there is none.
std::string LerRecursoDeTexto(std::string_view nome);

// ---- INI keys ---------------------------------------------------------------------------

// The sections of the tree's INI keys: "DFe", "Proxy" and the document's own
// section (TConfiguracoes::SessaoIni; its keys are skipped when it is empty).
enum class TSecaoIni : std::uint8_t { DFe, Proxy, Sessao };

// How an INI written by an older program held a secret (still read).
enum class TSegredoLegado : std::uint8_t {
  Texto,              // in clear
  Base64,             // Base64 of the bytes
  Base64Embaralhado,  // Base64 of the text scrambled with a key (none: in clear)
};

// Reads or writes the INI keys of one branch. Each branch lists its keys
// once (CamposIni), in writing order; the same list drives GravarIni and
// LerIni. On reading, the current value is each key's default and values go
// through the setters; a number or enumeration outside its range is ignored.
//
// Secrets are written to the user-only secrets file (TConfiguracoes::
// ArquivoSegredos) under an identifier kept in the INI ("DFe",
// "Segredos.Id"); the INI key then holds kMarcaSegredo, which says where
// the value is. An INI of the older format (the secret in clear, in Base64
// or scrambled) is still read; writing replaces such a value.
class TCamposIni {
 public:
  static constexpr std::string_view kMarcaSegredo = "(no arquivo de segredos do usuário)";
  static constexpr std::string_view kChaveIdSegredos = "Segredos.Id";

  TCamposIni(TConfiguracoes& conf, TMemIniFile& ini);        // writes
  TCamposIni(TConfiguracoes& conf, const TMemIniFile& ini);  // reads
  bool Gravando() const { return FGravando; }

  // A property read through `valor` and set through `setter`.
  template <class T, class S>
  void operator()(TSecaoIni secao, std::string_view chave, const T& valor, S&& setter);
  // A plain field.
  template <class T>
  void operator()(TSecaoIni secao, std::string_view chave, T& campo) {
    (*this)(secao, chave, static_cast<const T&>(campo), [&campo](const T& v) { campo = v; });
  }
  // An enumeration stored as its ordinal; values above `ultimo` are ignored.
  template <class E, class S>
  void Enum(TSecaoIni secao, std::string_view chave, E valor, E ultimo, S&& setter);
  template <class E>
  void Enum(TSecaoIni secao, std::string_view chave, E& campo, E ultimo) {
    Enum(secao, chave, campo, ultimo, [&campo](E v) { campo = v; });
  }
  // A secret (see above). `nome` names it in the secrets file; `chaveLegado`
  // is the scrambling key of the older format; with `padraoVazio` an absent
  // key reads as empty instead of the current value.
  void Segredo(TSecaoIni secao, std::string_view chave, std::string_view nome, const std::string& valor,
               const std::function<void(const std::string&)>& setter, TSegredoLegado legado,
               std::string_view chaveLegado = "", bool padraoVazio = true);

 private:
  // The section's name; empty when its keys are skipped.
  std::string Secao(TSecaoIni secao) const;
  bool LerTexto(TSecaoIni secao, std::string_view chave, const std::string& padrao, std::string& valor) const;
  bool LerInteiro(TSecaoIni secao, std::string_view chave, std::int64_t padrao, std::int64_t& valor) const;
  void GravarTexto(TSecaoIni secao, std::string_view chave, std::string_view valor);
  void GravarInteiro(TSecaoIni secao, std::string_view chave, std::int64_t valor);
  void GravarLogico(TSecaoIni secao, std::string_view chave, bool valor);
  bool LerLogico(TSecaoIni secao, std::string_view chave, bool padrao, bool& valor) const;
  // The identifier of the INI's secrets; a new one is made (and written) when
  // `criar` and the INI has none.
  std::string IdSegredos(bool criar);

  TConfiguracoes& FConf;
  TMemIniFile* FIniGravar = nullptr;
  const TMemIniFile& FIni;
  bool FGravando;
};

template <class T, class S>
void TCamposIni::operator()(TSecaoIni secao, std::string_view chave, const T& valor, S&& setter) {
  if constexpr (std::is_same_v<T, bool>) {
    if (FGravando) {
      GravarLogico(secao, chave, valor);
    } else if (bool v; LerLogico(secao, chave, valor, v)) {
      setter(v);
    }
  } else if constexpr (std::is_integral_v<T>) {
    if (FGravando) {
      GravarInteiro(secao, chave, static_cast<std::int64_t>(valor));
    } else if (std::int64_t v; LerInteiro(secao, chave, static_cast<std::int64_t>(valor), v)) {
      if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
          (v < 0 || static_cast<std::uint64_t>(v) <= static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
        setter(static_cast<T>(v));
      }
    }
  } else {
    static_assert(std::is_convertible_v<const T&, std::string_view>, "texto, número ou lógico");
    if (FGravando) {
      GravarTexto(secao, chave, valor);
    } else if (std::string v; LerTexto(secao, chave, std::string(valor), v)) {
      setter(v);
    }
  }
}

template <class E, class S>
void TCamposIni::Enum(TSecaoIni secao, std::string_view chave, E valor, E ultimo, S&& setter) {
  static_assert(std::is_enum_v<E>);
  if (FGravando) {
    GravarInteiro(secao, chave, static_cast<std::int64_t>(valor));
  } else if (std::int64_t v; LerInteiro(secao, chave, static_cast<std::int64_t>(valor), v)) {
    if (v >= 0 && v <= static_cast<std::int64_t>(ultimo)) setter(static_cast<E>(v));
  }
}

// ---- Branches ------------------------------------------------------------------------------

// What every branch shares: its name and the root it belongs to.
class TRamoConf {
 public:
  TRamoConf(TConfiguracoes& configuracoes, std::string nome)
      : FConfiguracoes(configuracoes), FNome(std::move(nome)) {}
  virtual ~TRamoConf() = default;
  TRamoConf(const TRamoConf&) = delete;
  TRamoConf& operator=(const TRamoConf&) = delete;

  const std::string& Nome() const { return FNome; }
  TConfiguracoes& Configuracoes() const { return FConfiguracoes; }

  virtual void GravarIni(TMemIniFile& ini);
  virtual void LerIni(const TMemIniFile& ini);

 protected:
  // The owner's security facade; null without an owner.
  TDFeSSL* SSL() const;
  // The branch's INI keys, in writing order.
  virtual void CamposIni(TCamposIni& campos) = 0;

  TConfiguracoes& FConfiguracoes;

 private:
  std::string FNome;
};

// General settings.
class TGeralConf : public TRamoConf {
 public:
  static constexpr std::string_view kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

  explicit TGeralConf(TConfiguracoes& configuracoes) : TRamoConf(configuracoes, "GeralConf") {}

  // Preset of the three libraries below; libCustom leaves them unchanged.
  TSSLLib SSLLib() const { return FSSLLib; }
  void SetSSLLib(TSSLLib valor);
  // Each library goes first to the owner's facade, which may refuse it
  // (the value then stays); SSLLib follows the three.
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib valor);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib valor);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib valor);

  TfscTipoEmissao FormaEmissao() const { return FFormaEmissao; }
  void SetFormaEmissao(TfscTipoEmissao valor) { FFormaEmissao = valor; }
  // 1..9, the code of FormaEmissao.
  int FormaEmissaoCodigo() const;

  // The stored format, or the default when it is empty or holds none of the
  // placeholders.
  std::string FormatoAlerta() const;
  void SetFormatoAlerta(std::string_view valor) { FFormatoAlerta = std::string(valor); }

  bool Salvar = true;            // save each service request and reply
  bool ExibirErroSchema = true;  // schema errors with the validator's full message
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  bool IdentarXML = false;
  bool ValidarDigest = true;  // compare a protocol's digest with the document's

  // Every setting but IdentarXML.
  virtual void Assign(const TGeralConf& origem);
  void LerIni(const TMemIniFile& ini) override;

 protected:
  void CamposIni(TCamposIni& campos) override;

 private:
  void RecalcularSSLLib();

  TSSLLib FSSLLib = libNone;
  TSSLCryptLib FSSLCryptLib = cryNone;
  TSSLHttpLib FSSLHttpLib = httpNone;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
  TfscTipoEmissao FFormaEmissao = teNormal;
  std::string FFormatoAlerta = std::string(kFormatoAlertaPadrao);
  bool FRecalcularSSLLib = true;
};

// Web-service settings.
class TWebServicesConf : public TRamoConf {
 public:
  explicit TWebServicesConf(TConfiguracoes& configuracoes) : TRamoConf(configuracoes, "WebServicesConf") {}

  // Name of the built-in service-address table.
  std::string ResourceName = "VIZuServicos";
  bool Visualizar = false;  // show each log text in a message box

  // One of the 27 state abbreviations, exact case; anything else is ignored.
  const std::string& UF() const { return FUF; }
  void SetUF(std::string_view valor);
  int UFCodigo() const { return FUFCodigo; }

  TfscTipoAmbiente Ambiente = taHomologacao;
  int AmbienteCodigo() const;  // 1 production, 2 homologation

  const std::string& ProxyHost() const { return FProxyHost; }
  void SetProxyHost(std::string_view valor);
  const std::string& ProxyPort() const { return FProxyPort; }
  void SetProxyPort(std::string_view valor);
  const std::string& ProxyUser() const { return FProxyUser; }
  void SetProxyUser(std::string_view valor);
  const std::string& ProxyPass() const { return FProxyPass; }
  void SetProxyPass(std::string_view valor);

  std::uint32_t AguardarConsultaRet = 0;  // ms before the first receipt query
  int Tentativas() const { return FTentativas; }
  void SetTentativas(int valor) { FTentativas = valor > 0 ? valor : 5; }
  std::uint32_t IntervaloTentativas() const { return FIntervaloTentativas; }
  void SetIntervaloTentativas(std::uint32_t valor) { FIntervaloTentativas = valor < 1000 ? 1000 : valor; }
  bool AjustaAguardaConsultaRet = false;
  bool Salvar = false;  // save each SOAP envelope sent and received

  // The service-address INI text, one line each.
  const ListaDeTextos& Params() const { return FParams; }
  void SetParams(const ListaDeTextos& linhas) { FParams = linhas; }

  std::int32_t TimeOut() const { return FTimeOut; }
  void SetTimeOut(std::int32_t valor);
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void SetTimeOutPorThread(bool valor);
  std::string QuebradeLinha = "|";
  TTimeZoneConf TimeZoneConf;
  TSSLType SSLType() const { return FSSLType; }
  void SetSSLType(TSSLType valor);

  // Fills Params from Arquivos.IniServicos when that file exists, else from
  // the built-in text named ResourceName.
  virtual void LerParams();

  virtual void Assign(const TWebServicesConf& origem);
  void LerIni(const TMemIniFile& ini) override;
  // Throws, before anything changes, when the INI's time-zone keys are
  // invalid.
  void ValidarIni(const TMemIniFile& ini) const;

 protected:
  void CamposIni(TCamposIni& campos) override;
  virtual std::string LerParamsIniServicos();
  virtual std::string LerParamsInterno();

 private:
  std::string FUF = "SP";
  int FUFCodigo = 35;
  std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
  int FTentativas = 5;
  std::uint32_t FIntervaloTentativas = 1000;
  ListaDeTextos FParams;
  std::int32_t FTimeOut = 5000;
  bool FTimeOutPorThread = false;
  TSSLType FSSLType = LT_TLSv1_2;
};

// Certificate settings.
class TCertificadosConf : public TRamoConf {
 public:
  explicit TCertificadosConf(TConfiguracoes& configuracoes) : TRamoConf(configuracoes, "CertificadosConf") {}

  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(std::string_view valor);
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(std::string_view valor);
  const std::string& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(std::string_view valor);
  // Blanks removed, upper-cased.
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  void SetNumeroSerie(std::string_view valor);
  // Kept scrambled with a key that changes with every new password.
  std::string Senha() const;
  void SetSenha(std::string_view valor);
  bool VerificarValidade = true;  // refuse to send with an expired certificate

  // The certificate store's folder and password file (empty: the facade's
  // defaults), forwarded to the facade.
  const TDFeSSLRepositorio& Repositorio() const { return FRepositorio; }
  void SetRepositorio(const TDFeSSLRepositorio& valor);

  // The sources, the password and the store; not VerificarValidade.
  virtual void Assign(const TCertificadosConf& origem);

 protected:
  void CamposIni(TCamposIni& campos) override;

 private:
  std::string FURLPFX, FArquivoPFX, FDadosPFX, FNumeroSerie;
  std::string FSenha;  // scrambled with FK
  std::string FK;
  TDFeSSLRepositorio FRepositorio;
};

// Levels of the folder composition.
enum TTagOrdenacaoPath : std::uint8_t { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

struct TOrdenacaoPathItem {
  TTagOrdenacaoPath Item = opNenhum;
  // "(nenhum)", "CNPJ", "Modelo", "Data", "Literal"; none for opIE.
  std::string DisplayName() const;
  void Assign(const TOrdenacaoPathItem& origem) { Item = origem.Item; }
};

class TOrdenacaoPath {
 public:
  TOrdenacaoPathItem& Add() { return FItens.emplace_back(); }
  int Count() const { return static_cast<int>(FItens.size()); }
  TOrdenacaoPathItem& Items(int i) { return FItens.at(static_cast<std::size_t>(i)); }
  const TOrdenacaoPathItem& Items(int i) const { return FItens.at(static_cast<std::size_t>(i)); }
  void SetItems(int i, const TOrdenacaoPathItem& item) { Items(i).Assign(item); }
  void Clear() { FItens.clear(); }

 private:
  std::vector<TOrdenacaoPathItem> FItens;
};

struct TDownloadConf {
  std::string PathDownload;
  bool SepararPorNome = false;
  void Assign(const TDownloadConf& origem) { *this = origem; }
};

// File and folder settings.
class TArquivosConf : public TRamoConf {
 public:
  explicit TArquivosConf(TConfiguracoes& configuracoes) : TRamoConf(configuracoes, "ArquivosConf") {}

  // Folders: an empty one reads as its default (stored then) below the root
  // folder; read trimmed with a trailing "/".
  std::string PathSalvar() const;  // default: root + "Docs"
  void SetPathSalvar(std::string_view valor) { FPathSalvar = std::string(valor); }
  std::string PathSchemas() const;  // default: PastaSchemasPadrao()
  void SetPathSchemas(std::string_view valor) { FPathSchemas = std::string(valor); }
  // Service-address file that replaces the built-in table when it exists;
  // default: root + WebServices.ResourceName + ".ini" (not trimmed).
  std::string IniServicos() const;
  void SetIniServicos(std::string_view valor) { FIniServicos = std::string(valor); }

  bool Salvar = true;
  bool AdicionarLiteral = false;
  bool SepararPorCNPJ = false;
  bool SepararPorIE = false;
  bool SepararPorModelo = false;
  TOrdenacaoPath OrdenacaoPath;
  bool SepararPorAno = false;
  // Clearing the month clears the day; setting the day sets the month.
  bool SepararPorMes() const { return FSepararPorMes; }
  void SetSepararPorMes(bool valor);
  bool SepararPorDia() const { return FSepararPorDia; }
  void SetSepararPorDia(bool valor);
  TDownloadConf DownloadDFe;

  // The composed folder, created when missing: the base (`APath`, else
  // PathSalvar), then one level per OrdenacaoPath item; an empty
  // OrdenacaoPath is first filled from the separation flags and then keeps
  // that order. `Data` is the document's own date (its emission, its
  // event), as its issuer's state reads it; a Data of 0 (a document that has
  // none, such as a voiding) means now in the configured state, never the
  // computer's calendar day, which may already be the next one.
  virtual std::string GetPath(std::string_view APath, std::string_view ALiteral, std::string_view CNPJ = "",
                              std::string_view IE = "", TDateTime Data = 0, std::string_view ModeloDescr = "");
  std::string GetPathDownload(std::string_view xNome = "", std::string_view CNPJ = "", std::string_view IE = "",
                              TDateTime Data = 0);
  std::string GetPathDownloadEvento(TfscTpEvento tipoEvento, std::string_view xNome = "",
                                    std::string_view CNPJ = "", std::string_view IE = "", TDateTime Data = 0);

  // The settings with defaults applied; not SepararPorAno.
  virtual void Assign(const TArquivosConf& origem);

 protected:
  void CamposIni(TCamposIni& campos) override;
  virtual std::string PastaSchemasPadrao() const;
  // `pasta` + "/" + `nivel` as a further level, created when missing.
  static std::string AdicionarNivel(std::string pasta, std::string_view nivel);
  // Now, as the configured state's calendar reads it.
  TDateTime AgoraNoEstado() const;
  static std::string CriarPasta(std::string pasta);

 private:
  std::string BaseDownload(std::string_view xNome);

  mutable std::string FPathSalvar, FPathSchemas, FIniServicos;
  bool FSepararPorMes = false;
  bool FSepararPorDia = false;
};

// The technical responsible.
class TRespTecConf : public TRamoConf {
 public:
  explicit TRespTecConf(TConfiguracoes& configuracoes) : TRamoConf(configuracoes, "RespTecConf") {}

  int IdCSRT = 0;
  std::string CSRT;  // a secret

  virtual void Assign(const TRespTecConf& origem);

 protected:
  void CamposIni(TCamposIni& campos) override;
};

// ---- Root ---------------------------------------------------------------------------------

class TConfiguracoes {
 public:
  explicit TConfiguracoes(IVIZuDFeDonoConfiguracoes* dono = nullptr);
  // The same with SessaoIni named.
  TConfiguracoes(IVIZuDFeDonoConfiguracoes* dono, std::string_view sessaoIni);
  virtual ~TConfiguracoes();
  TConfiguracoes(const TConfiguracoes&) = delete;
  TConfiguracoes& operator=(const TConfiguracoes&) = delete;

  IVIZuDFeDonoConfiguracoes* Dono() const { return FDono; }

  TGeralConf& Geral() const { return *FGeral; }
  TWebServicesConf& WebServices() const { return *FWebServices; }
  TCertificadosConf& Certificados() const { return *FCertificados; }
  TArquivosConf& Arquivos() const { return *FArquivos; }
  TRespTecConf& RespTec() const { return *FRespTec; }

  // Section of the document's own INI keys; empty here.
  const std::string& SessaoIni() const { return FSessaoIni; }
  // Key of the passwords in an INI of the older format.
  std::string ChaveCryptINI;
  // The user-only secrets file that GravarIni and LerIni use; empty: the
  // default (ArquivoDeSegredosPadrao).
  std::string ArquivoSegredos() const;
  void SetArquivoSegredos(std::string_view valor) { FArquivoSegredos = std::string(valor); }

  virtual void Assign(const TConfiguracoes& origem);
  // Every branch, in the order Geral, WebServices, Certificados, Arquivos,
  // RespTec, on the caller's INI object.
  virtual void GravarIni(TMemIniFile& ini);
  // Checks what could fail half-way (time zone, secrets file) first, so a
  // bad INI changes nothing.
  virtual void LerIni(const TMemIniFile& ini);
  // WebServices.Params from the file; throws EVIZuDFeException "Arquivo de
  // Parâmetro não encontrado: " + name when it does not exist.
  void LerParams(std::string_view NomeArqParams);

 protected:
  struct TSemRamos {};
  // For subclasses: their constructor calls CriarRamos, so that their
  // factories build the branches.
  TConfiguracoes(IVIZuDFeDonoConfiguracoes* dono, TSemRamos);
  void CriarRamos();
  void SetSessaoIni(std::string_view valor) { FSessaoIni = std::string(valor); }

  virtual std::unique_ptr<TGeralConf> CriarGeralConf();
  virtual std::unique_ptr<TWebServicesConf> CriarWebServicesConf();
  virtual std::unique_ptr<TCertificadosConf> CriarCertificadosConf();
  virtual std::unique_ptr<TArquivosConf> CriarArquivosConf();
  virtual std::unique_ptr<TRespTecConf> CriarRespTecConf();

 private:
  IVIZuDFeDonoConfiguracoes* FDono;
  std::string FSessaoIni;
  std::string FArquivoSegredos;
  std::unique_ptr<TGeralConf> FGeral;
  std::unique_ptr<TWebServicesConf> FWebServices;
  std::unique_ptr<TCertificadosConf> FCertificados;
  std::unique_ptr<TArquivosConf> FArquivos;
  std::unique_ptr<TRespTecConf> FRespTec;
};

}  // namespace vizu
