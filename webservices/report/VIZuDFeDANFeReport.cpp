// The abstract DANFE: the two-way link with the NF-e component, the entry
// points an engine must override, the archive folder of the PDF files and
// the text builders of the item and additional-information areas.
#include "webservices/report/VIZuDFeDANFeReport.h"

#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"

namespace vizu {

// Starts unlinked: both link pointers stay null until SetVIZuNFe.
TVIZuDFeDANFeReport::TVIZuDFeDANFeReport(TVIZuComponent* AOwner) : TVIZuDFeReport(AOwner) {}

TVIZuDFeDANFeReport::~TVIZuDFeDANFeReport() = default;

// ---- Link ----------------------------------------------------------------------------------

TDateTime TVIZuDFeDANFeReport::AgoraDaImpressao() const {
  // Unlinked, the local clock is used; linked, the time comes from the component's state.
  return FNFeComponente != nullptr ? DataHoraAtualNaUF(*FNFeComponente) : Now();
}

// The type is checked before any state changes, so a wrong component raises and leaves the current
// link untouched. Setting the same component again returns at once, and the DANFE() checks below
// skip SetDANFE when that side already points at the right report.
void TVIZuDFeDANFeReport::SetVIZuNFe(TVIZuComponent* AValue) {
  if (AValue == FVIZuNFe) return;
  TVIZuNFe* novo = nullptr;
  if (AValue) {
    novo = dynamic_cast<TVIZuNFe*>(AValue);
    if (!novo) throw EVIZuNFeException("VIZuDANFE.NFE deve ser do tipo TVIZuNFe");
  }
  // Stops removal notices from the component being dropped.
  if (FVIZuNFe) RemoveFreeNotification(FVIZuNFe);
  TVIZuNFe* antigo = FNFeComponente;
  FVIZuNFe = AValue;
  FNFeComponente = novo;
  // The old component forgets this report only when it still points here.
  if (antigo && antigo->DANFE() == this) antigo->SetDANFE(nullptr);
  if (novo) {
    // Registers for removal notices so Notification can clear both pointers if the component is
    // destroyed.
    FreeNotification(AValue);
    if (novo->DANFE() != this) novo->SetDANFE(this);
  }
}

void TVIZuDFeDANFeReport::Notification(TVIZuComponent* AComponent, TOperation Operation) {
  TVIZuDFeReport::Notification(AComponent, Operation);
  // Both pointers are cleared together, so NFeComponente() never outlives VIZuNFe(); the dying
  // component is not called back.
  if (Operation == TOperation::opRemove && AComponent && AComponent == FVIZuNFe) {
    FVIZuNFe = nullptr;
    FNFeComponente = nullptr;
  }
}

// ---- Entry points --------------------------------------------------------------------------

void TVIZuDFeDANFeReport::NaoImplementado(const std::string& operacao) const {
  // In the base class this gives, for example, "ImprimirDANFE não implementado em:
  // TVIZuDFeDANFeReport"; a derived class that overrides NomeClasse gets its own name.
  throw EVIZuNFeException(operacao + " não implementado em: " + NomeClasse());
}

void TVIZuDFeDANFeReport::ImprimirDANFE(const TNFe*) { NaoImplementado("ImprimirDANFE"); }

void TVIZuDFeDANFeReport::ImprimirDANFECancelado(const TNFe* ANFe) {
  // Guard that resets Cancelada when the scope ends, also when ImprimirDANFE throws.
  struct Limpar {
    bool& cancelada;
    ~Limpar() { cancelada = false; }
  } limpar{Cancelada};
  Cancelada = true;
  // Virtual call: the engine's override prints while Cancelada is true.
  ImprimirDANFE(ANFe);
}

void TVIZuDFeDANFeReport::ImprimirDANFEResumido(const TNFe*) { NaoImplementado("ImprimirDANFEResumido"); }
void TVIZuDFeDANFeReport::ImprimirDANFEPDF(const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TVIZuDFeDANFeReport::ImprimirDANFEPDF(std::ostream&, const TNFe*) { NaoImplementado("ImprimirDANFEPDF"); }
void TVIZuDFeDANFeReport::ImprimirDANFEResumidoPDF(const TNFe*) { NaoImplementado("ImprimirDANFEResumidoPDF"); }
void TVIZuDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream&, const TNFe*) {
  NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TVIZuDFeDANFeReport::ImprimirEVENTO(const TNFe*) { NaoImplementado("ImprimirEVENTO"); }
void TVIZuDFeDANFeReport::ImprimirEVENTOPDF(const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TVIZuDFeDANFeReport::ImprimirEVENTOPDF(std::ostream&, const TNFe*) { NaoImplementado("ImprimirEVENTOPDF"); }
void TVIZuDFeDANFeReport::ImprimirINUTILIZACAO(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAO"); }
void TVIZuDFeDANFeReport::ImprimirINUTILIZACAOPDF(const TNFe*) { NaoImplementado("ImprimirINUTILIZACAOPDF"); }
void TVIZuDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::ostream&, const TNFe*) {
  NaoImplementado("ImprimirINUTILIZACAOPDF");
}

// ---- PDF folder ----------------------------------------------------------------------------

std::string TVIZuDFeDANFeReport::AjustarPathPDF(const std::string& APath) {
  // Returns APath unchanged when unlinked or when the component holds no notes; otherwise only the
  // first note decides the folder.
  if (!FNFeComponente || FNFeComponente->NotasFiscais().Count() == 0) return APath;
  TVIZuNFe& componente = *FNFeComponente;
  const TNFe& nfe = componente.NotasFiscais().Items(0)->NFe();
  TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
  // Beside the note's XML: dated by its emission.
  const TDateTime data = nfe.Ide.dEmi;
  std::string modelo;
  // 55 gives "NFe" and 65 gives "NFCe"; 0 takes the component's model name, and any other code
  // leaves the model text empty.
  switch (nfe.Ide.modelo) {
    case 55: modelo = "NFe"; break;
    case 65: modelo = "NFCe"; break;
    case 0: modelo = componente.GetNomeModeloDFe(); break;
    default: break;
  }
  // The model is added as a literal folder part only when AdicionarLiteral is set.
  const std::string literal = arquivos.AdicionarLiteral ? modelo : "";
  return arquivos.GetPath(APath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

// ---- Text builders -------------------------------------------------------------------------

std::string TVIZuDFeDANFeReport::SeparadorDetalhamentos() const {
  return QuebraLinhaEmDetalhamentos ? "\r\n" : " - ";
}

std::string TVIZuDFeDANFeReport::ManterCodigo(const std::string& scEAN, const std::string& scProd) const {
  const std::string ean = Aparar(scEAN);
  // The trimmed EAN is printed only when enabled, non-empty and not "SEM GTIN"; otherwise the
  // trimmed product code is, e.g. EAN "SEM GTIN" with code " A1 " gives "A1".
  if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return ean;
  return Aparar(scProd);
}

std::string TVIZuDFeDANFeReport::ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const {
  // The trade name replaces the legal name only when enabled and non-empty.
  return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

std::string TVIZuDFeDANFeReport::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const {
  std::string r = Aparar(sUCom);
  const std::string trib = Aparar(sUTrib);
  // The taxable unit goes on a second line only when non-empty, e.g. "UN" and "KG" give
  // "UN\r\nKG".
  if (!trib.empty()) r += "\r\n" + trib;
  return r;
}

std::string TVIZuDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) {
  std::string r = FormatarQuantidade(dQCom, true);
  // A taxable quantity of zero or less is left out.
  if (dQTrib > 0) r += "\r\n" + FormatarQuantidade(dQTrib, true);
  return r;
}

std::string TVIZuDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) {
  std::string r = FormatarValorUnitario(dVCom);
  if (dVTrib > 0) r += "\r\n" + FormatarValorUnitario(dVTrib);
  return r;
}

std::string TVIZuDFeDANFeReport::ManterInfAdFisco(const TNFe& ANFe) const {
  std::string r = ANFe.InfAdic.infAdFisco;
  // "; " is added only when both texts exist and the fisco text does not already end in ';', e.g.
  // "ABC" with an infCpl gives "ABC; ".
  if (!r.empty() && !ANFe.InfAdic.infCpl.empty() && r.back() != ';') r += "; ";
  return r;
}

std::string TVIZuDFeDANFeReport::TrataDocumento(const std::string& sCNPJCPF) const {
  if (sCNPJCPF.empty()) return "";
  // Exactly 14 characters is labelled CNPJ; any other non-empty length is labelled CPF.
  return (sCNPJCPF.size() == 14 ? " CNPJ: " : " CPF: ") + CNPJouCPFFormatado(sCNPJCPF);
}

std::string TVIZuDFeDANFeReport::ManterinfAdProd(const TNFe& ANFe, int inItem) const {
  // Empty unless the item's information goes in the description and the index is in range.
  if (ExibeInforAdicProduto != infDescricao || inItem < 0 || inItem >= ANFe.Det.Count()) return "";
  // Each ';' becomes the separator, and one more separator leads, e.g. "A;B" gives "\r\nA\r\nB"
  // with line breaks, or " - A - B" without.
  std::string r = SubstituirTodas(Aparar(ANFe.Det.Items(inItem)->infAdProd), ";", SeparadorDetalhamentos());
  if (!r.empty()) r = SeparadorDetalhamentos() + r;
  return r;
}

std::string TVIZuDFeDANFeReport::ManterXPedNItemPed(const TNFe& ANFe, int inItem) const {
  if (!ImprimeXPedNItemPed) return "";
  const TProd& prod = ANFe.Det.Items(inItem)->Prod;
  if (prod.xPed.empty() && prod.nItemPed.empty()) return "";
  // The leading ';' turns into the separator, so order "12" item "3" on one line gives " -
  // N.Pedido = 12  N.Item = 3".
  return SubstituirTodas(";N.Pedido = " + prod.xPed + "  N.Item = " + prod.nItemPed, ";",
                         SeparadorDetalhamentos());
}

std::string TVIZuDFeDANFeReport::ManterXProd(const TNFe& ANFe, int inItem) const {
  if (inItem < 0 || inItem >= ANFe.Det.Count()) return "";
  // The range check here also covers ManterXPedNItemPed, which checks no index itself.
  return ANFe.Det.Items(inItem)->Prod.xProd + ManterinfAdProd(ANFe, inItem) + ManterXPedNItemPed(ANFe, inItem);
}

std::string TVIZuDFeDANFeReport::ManterInfCompl(const TNFe& ANFe) const { return ANFe.InfAdic.infCpl; }

namespace {

// "campo: texto" of each observation joined by ";", and "; " after the last.
template <class Colecao>
std::string Observacoes(const Colecao& lista) {
  // Two observations give "a: x;b: y; ".
  if (lista.Count() == 0) return "";
  std::string r;
  for (int i = 0; i < lista.Count(); ++i) {
    if (i > 0) r += ";";
    r += lista.Items(i)->xCampo + ": " + lista.Items(i)->xTexto;
  }
  return r + "; ";
}

}  // namespace

std::string TVIZuDFeDANFeReport::ManterInfContr(const TNFe& ANFe) const {
  // Taxpayer observations are printed only when ImprimeInfContr is set; the fisco ones below
  // always are.
  return ImprimeInfContr ? Observacoes(ANFe.InfAdic.obsCont) : "";
}

std::string TVIZuDFeDANFeReport::ManterObsFisco(const TNFe& ANFe) const { return Observacoes(ANFe.InfAdic.obsFisco); }

std::string TVIZuDFeDANFeReport::ManterProcreferenciado(const TNFe& ANFe) const {
  const TprocRefCollection& lista = ANFe.InfAdic.procRef;
  if (lista.Count() == 0) return "";
  std::string r;
  for (int i = 0; i < lista.Count(); ++i) {
    if (i > 0) r += ";";
    // Built like the observations: entries joined by ';' and "; " after the last.
    r += "PROCESSO OU ATO CONCESSÓRIO Nº: " + lista.Items(i)->nProc +
         " - ORIGEM: " + IndicadorProcessoParaDescricao(lista.Items(i)->indProc);
  }
  return r + "; ";
}

std::string TVIZuDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) const {
  // With ImprimeTotalLiquido the discount is subtracted, e.g. 100 and 10 print 90; otherwise the
  // gross 100.
  return DecimalFormatadoBr(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd, ",0.00");
}

std::string TVIZuDFeDANFeReport::ManterCst(TfscCRT dCRT, TfscCSOSNIcms dCSOSN, TfscCSTIcms dCST) const {
  // The CST is shown outside Simples Nacional, and under it for CST 02, 15, 53 and 61; any other
  // Simples Nacional case shows the CSOSN.
  if (dCRT != crtSimplesNacional || dCST == cst02 || dCST == cst15 || dCST == cst53 || dCST == cst61) {
    return CSTIcmsParaTexto(dCST);
  }
  return CSOSNIcmsParaTexto(dCSOSN);
}

std::string TVIZuDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) const {
  // When the per-item total is not shown, a formatted zero is printed instead.
  return DecimalFormatadoBr(ExibeTotalTributosItem ? dvTotTrib : 0, ",0.00");
}

}  // namespace vizu
