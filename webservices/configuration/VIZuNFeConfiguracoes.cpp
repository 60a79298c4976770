// NF-e configuration: the model, version and CSC setters, the note, voiding
// and event folders, and the NF-e keys of the INI section "NFe".
#include "webservices/configuration/VIZuNFeConfiguracoes.h"

#include "foundation/base/VIZuRecursos.h"
#include "foundation/util/VIZuUtilBase.h"

#include <mutex>

namespace vizu {

// The built-in service-address table (generated from resources/ by the build).
std::string_view TextoServicosNFeEmbutido();


// ---- General ----------------------------------------------------------------------------------

void TGeralConfNFe::SetModeloDF(TfscModeloDF valor) {
  FModeloDF = valor;
  // The numeric code is derived from the model's text form, so the enum and ModeloDFCodigo change
  // together. Assign and the INI binding both set the model through this setter, which keeps the
  // pair in step.
  FModeloDFCodigo = InteiroDeTexto(ModeloDFParaTexto(valor));
}

void TGeralConfNFe::SetIdCSC(std::string_view valor) {
  // The input is compared with the stored, already padded text, so passing back "000123" returns
  // here without parsing again.
  if (valor == FIdCSC) return;
  std::int32_t numero = 0;
  try {
    // Text that InteiroDeTexto rejects, such as an empty string or letters, is caught and becomes
    // 0. No exception reaches Assign or the INI reader. For example, "12" is stored as "000012"
    // and "abc" as "000000".
    numero = InteiroDeTexto(valor);
  } catch (const EConversaoInvalida&) {
    numero = 0;
  }
  // A negative number is no identifier either: six digits, never "0000-1".
  FIdCSC = InteiroComZeros(numero < 0 ? 0 : numero, 6);
}

void TGeralConfNFe::SetCSC(std::string_view valor) {
  if (valor == FCSC) return;
  // The value is stored trimmed, so blanks around an INI value or a caller's text never enter the
  // code. The early return above compares the untrimmed input.
  FCSC = Aparar(valor);
}

void TGeralConfNFe::Assign(const TGeralConf& origem) {
  // The base copies its own fields first. The NF-e fields are copied only when the source is
  // itself a TGeralConfNFe, so assigning from another kind of configuration leaves them as they
  // were.
  TGeralConf::Assign(origem);
  const auto* nfe = dynamic_cast<const TGeralConfNFe*>(&origem);
  if (nfe == nullptr) return;
  // Model, CSC id and CSC go through their setters, so the copy also gets the derived model code,
  // the six-digit padding and the trimming.
  SetModeloDF(nfe->ModeloDF());
  VersaoDF = nfe->VersaoDF;
  AtualizarXMLCancelado = nfe->AtualizarXMLCancelado;
  SetIdCSC(nfe->IdCSC());
  SetCSC(nfe->CSC());
  VersaoQRCode = nfe->VersaoQRCode;
  CamposFatObrigatorios = nfe->CamposFatObrigatorios;
  ForcarGerarTagRejeicao938 = nfe->ForcarGerarTagRejeicao938;
  ForcarGerarTagRejeicao906 = nfe->ForcarGerarTagRejeicao906;
}

void TGeralConfNFe::CamposIni(TCamposIni& c) {
  // The base keys are bound first, then these in the current section. Keys whose value needs
  // normalizing pass a lambda that routes the read text through the setter instead of writing the
  // field directly.
  TGeralConf::CamposIni(c);
  c(TSecaoIni::Sessao, "IdCSC", IdCSC(), [this](const std::string& v) { SetIdCSC(v); });
  // The CSC uses the secret binding rather than a plain key, with the extra name "Geral.CSC"
  // passed beside the INI key.
  c.Segredo(TSecaoIni::Sessao, "CSC", "Geral.CSC", CSC(), [this](const std::string& v) { SetCSC(v); }, TSegredoLegado::Texto,
            "", false);
  c.Enum(TSecaoIni::Sessao, "ModeloDF", ModeloDF(), moNFCe, [this](TfscModeloDF v) { SetModeloDF(v); });
  c.Enum(TSecaoIni::Sessao, "VersaoDF", VersaoDF, ve400);
  c(TSecaoIni::Sessao, "AtualizarXMLCancelado", AtualizarXMLCancelado);
  c.Enum(TSecaoIni::Sessao, "VersaoQRCode", VersaoQRCode, veqr200);
  c(TSecaoIni::Sessao, "CamposFatObrigatorios", CamposFatObrigatorios);
  // ForcarGerarTagRejeicao938 is stored under the key "TagNT2018005", so the INI name differs from
  // the field name. Renaming either one stops existing files from matching.
  c.Enum(TSecaoIni::Sessao, "TagNT2018005", ForcarGerarTagRejeicao938, fgtSempre);
  c.Enum(TSecaoIni::Sessao, "ForcarGerarTagRejeicao906", ForcarGerarTagRejeicao906, fgtSempre);
}

// ---- Files ---------------------------------------------------------------------------------------

std::string TArquivosConfNFe::PastaSchemasPadrao() const { return PastaSchemasNFePadrao(); }

std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, std::string_view CNPJ, std::string_view IE, int Modelo) {
  std::string modelo;
  // The model number picks one name. 55 gives "NFe" and 65 gives "NFCe". 0 takes the owner's model
  // name, or "NFe" when there is no owner. Any other number leaves the name empty.
  switch (Modelo) {
    case 0:
      if (IVIZuDFeDonoConfiguracoes* dono = FConfiguracoes.Dono()) {
        modelo = dono->GetNomeModeloDFe();
      } else {
        modelo = "NFe";
      }
      break;
    case 55:
      modelo = "NFe";
      break;
    case 65:
      modelo = "NFCe";
      break;
    default:
      break;
  }
  // The same name is passed twice: as the literal folder and as the model-level argument of
  // GetPath.
  return GetPath(PathNFe, modelo, CNPJ, IE, Data, modelo);
}

std::string TArquivosConfNFe::GetPathInu(std::string_view CNPJ, std::string_view IE) {
  // Voidings pass 0 as the date, "Inu" as the literal and an empty model level.
  return GetPath(PathInu, "Inu", CNPJ, IE, 0, "");
}

std::string TArquivosConfNFe::GetPathEvento(TfscTpEvento tipoEvento, std::string_view CNPJ, std::string_view IE,
                                            TDateTime Data) {
  // The event folder is built like the others, with "Evento" as the literal. Only when
  // AdicionarLiteral is set is one more level, named by TpEventoParaNome for the event kind,
  // appended.
  std::string pasta = GetPath(PathEvento, "Evento", CNPJ, IE, Data, "");
  return AdicionarLiteral ? AdicionarNivel(std::move(pasta), TpEventoParaNome(tipoEvento)) : pasta;
}

void TArquivosConfNFe::Assign(const TArquivosConf& origem) {
  // After the base fields, only the NF-e paths and flags are copied, and only from a
  // TArquivosConfNFe source.
  TArquivosConf::Assign(origem);
  const auto* nfe = dynamic_cast<const TArquivosConfNFe*>(&origem);
  if (nfe == nullptr) return;
  EmissaoPathNFe = nfe->EmissaoPathNFe;
  SalvarEvento = nfe->SalvarEvento;
  SalvarApenasNFeProcessadas = nfe->SalvarApenasNFeProcessadas;
  NormatizarMunicipios = nfe->NormatizarMunicipios;
  PathNFe = nfe->PathNFe;
  PathInu = nfe->PathInu;
  PathEvento = nfe->PathEvento;
  PathArquivoMunicipios = nfe->PathArquivoMunicipios;
}

void TArquivosConfNFe::CamposIni(TCamposIni& c) {
  TArquivosConf::CamposIni(c);
  c(TSecaoIni::Sessao, "SalvarEvento", SalvarEvento);
  c(TSecaoIni::Sessao, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
  c(TSecaoIni::Sessao, "EmissaoPathNFe", EmissaoPathNFe);
  c(TSecaoIni::Sessao, "NormatizarMunicipios", NormatizarMunicipios);
  c(TSecaoIni::Sessao, "PathNFe", PathNFe);
  c(TSecaoIni::Sessao, "PathInu", PathInu);
  c(TSecaoIni::Sessao, "PathEvento", PathEvento);
  c(TSecaoIni::Sessao, "PathArquivoMunicipios", PathArquivoMunicipios);
}

// ---- Root ----------------------------------------------------------------------------------------

TConfiguracoesNFe::TConfiguracoesNFe(IVIZuDFeDonoConfiguracoes* dono) : TConfiguracoes(dono, TSemRamos{}) {
  // The branches are created here, in the derived constructor, where the virtual calls reach the
  // NF-e overrides of CriarGeralConf and CriarArquivosConf. Called from the base constructor, they
  // would reach the base versions.
  CriarRamos();
  SetSessaoIni("NFe");
  // This resource name is the same one registered just below, so the web-service lookup finds the
  // embedded service table.
  WebServices().ResourceName = "VIZuNFeServicos";
  // The embedded table is registered once per process, however many configurations are built.
  // call_once also serializes concurrent first constructions.
  static std::once_flag registrada;
  std::call_once(registrada, [] { RegistrarRecursoDeTexto("VIZuNFeServicos", std::string(TextoServicosNFeEmbutido())); });
}

// These factories are called by CriarRamos. Geral() and Arquivos() in the header static_cast to
// the NF-e types, which holds because these overrides are what create the branches.
std::unique_ptr<TGeralConf> TConfiguracoesNFe::CriarGeralConf() { return std::make_unique<TGeralConfNFe>(*this); }

std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CriarArquivosConf() {
  return std::make_unique<TArquivosConfNFe>(*this);
}

}  // namespace vizu
