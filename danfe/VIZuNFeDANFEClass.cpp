// Text builders shared by the NF-e DANFE engines (see the header).
#include "danfe/VIZuNFeDANFEClass.h"

#include <cmath>

#include "document/fscNFe.h"
#include "foundation/base/VIZuDFeException.h"
#include "foundation/fiscal/VIZuDFeUtil.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/messages/fscEventoNFe.h"

namespace vizu {

namespace {

// The two-decimal mask shared by money values and percentages; quantities and CIDE figures pass
// their own masks with three or four decimals.
constexpr const char* kMascaraPadrao = ",0.00";
// Line break that replaces every ";" of the system notes and the taxpayer's configured break text.
constexpr const char* kCRLF = "\r\n";

// All arithmetic and every comparison with zero below run on this double, not on the Currency
// value.
double D(Currency c) { return c.ToDouble(); }

// Accepts only 0 to Det.Count()-1, so a negative index, one past the end, or any index on a note
// without items fails.
bool IndiceValido(const TNFe& nfe, int i) { return i >= 0 && i < nfe.Det.Count(); }

// The date (and time) in the process's regional formats.
std::string DataCurta(TDateTime dt) { return DataHoraFormatada(dt, FormatoRegional().ShortDateFormat); }
// Short date, one space, then long time, both in the process's regional formats; used for the DPEC
// contingency start.
std::string DataHoraRegional(TDateTime dt) {
  return DataHoraFormatada(dt, FormatoRegional().ShortDateFormat + " " + FormatoRegional().LongTimeFormat);
}

}  // namespace

// Uses the event's CNPJ digits; only when it has none does it fall back to the issuer document
// taken from the digits of the event's access key.
std::string DocumentoAutorEventoFormatado(const TInfEvento& evento) {
  std::string doc = SomenteDigitos(evento.CNPJ);
  if (doc.empty()) doc = DocumentoEmitenteDaChave(SomenteDigitos(evento.chNFe));
  return CNPJouCPFFormatado(doc);
}

// With no digits the trimmed input is returned unchanged. Exactly 11 digits are formatted as a
// CPF; any other count, such as 14, goes to CNPJFormatado.
std::string DocumentoInutilizacaoFormatado(std::string_view documento) {
  const std::string digitos = SomenteDigitos(documento);
  if (digitos.empty()) return Aparar(documento);
  return digitos.size() == 11 ? CNPJouCPFFormatado(digitos) : CNPJFormatado(digitos);
}

// An event without key digits never matches, even a note whose ID also has no digits and would
// otherwise compare equal as two empty strings.
bool EhNotaDoEvento(const TNFe& nfe, const TInfEvento& evento) {
  const std::string chave = SomenteDigitos(evento.chNFe);
  return !chave.empty() && SomenteDigitos(nfe.infNFe.ID) == chave;
}

// Adds no state; every option starts from its member initialiser in the header.
TVIZuNFeDANFEClass::TVIZuNFeDANFEClass(TVIZuComponent* AOwner) : TVIZuDFeDANFeReport(AOwner) {}

// Leaving ptPersonalizado clears the custom value, so switching back reads 0 until
// SetTributosPercentualPersonalizado is called again.
void TVIZuNFeDANFEClass::SetTributosPercentual(TfscPercentualTributos valor) {
  FTributosPercentual = valor;
  if (valor != ptPersonalizado) FTributosPercentualPersonalizado = 0;
}

// Outside ptPersonalizado the value is dropped and 0 is stored, so set the mode first and the
// percentage second.
void TVIZuNFeDANFEClass::SetTributosPercentualPersonalizado(double valor) {
  FTributosPercentualPersonalizado = FTributosPercentual == ptPersonalizado ? valor : 0;
}

std::string TVIZuNFeDANFEClass::FormatarQuantidade(double dValor, bool dForcarDecimais) {
  // A negative fraction would otherwise print in the plain form, without
  // the decimals and thousands of every other quantity.
  const bool fracaoNegativa = dValor < 0 && std::trunc(dValor) != dValor;
  // Example: -1.5 has trunc -1 ≠ -1.5, so decimals are forced even when the caller passed false;
  // -2.0 equals its trunc and follows the caller's flag.
  return TVIZuDFeDANFeReport::FormatarQuantidade(dValor, dForcarDecimais || fracaoNegativa);
}

// Unlike the other per-item builders, which return "" for a bad index, this one throws, with the
// index and the item count in the message.
std::string TVIZuNFeDANFEClass::ManterXPedNItemPed(const TNFe& ANFe, int inItem) const {
  if (!IndiceValido(ANFe, inItem))
    throw EVIZuNFeException("Item " + std::to_string(inItem) + " inexistente: o documento tem " +
                            std::to_string(ANFe.Det.Count()) + " itens");
  return TVIZuDFeDANFeReport::ManterXPedNItemPed(ANFe, inItem);
}

std::string TVIZuNFeDANFEClass::ManterinfAdProd(const TNFe& ANFe, int inItem) const {
  if (!IndiceValido(ANFe, inItem)) return "";
  // Fixed order: inherited text, approximate taxes, then vehicles, medicines, batches, arms and
  // fuel; each builder starts its own block with the separator.
  std::string r = TVIZuDFeDANFeReport::ManterinfAdProd(ANFe, inItem) + ManterValAprox(ANFe, inItem);
  if (ImprimeDetalhamentoEspecifico)
    r += ManterVeiculos(ANFe, inItem) + ManterMedicamentos(ANFe, inItem) + ManterRastro(ANFe, inItem) +
         ManterArma(ANFe, inItem) + ManterCombustivel(ANFe, inItem);
  return r;
}

std::string TVIZuNFeDANFEClass::ManterValAprox(const TNFe& aNFE, int inItem) const {
  // Empty when the item index is bad, the per-item tax display is off, or the item's vTotTrib is
  // zero.
  if (!IndiceValido(aNFE, inItem) || !ExibeTotalTributosItem) return "";
  const TDetCollectionItem& det = *aNFE.Det.Items(inItem);
  const double vTotTrib = D(det.Imposto.vTotTrib);
  if (vTotTrib == 0) return "";
  std::string r = SeparadorDetalhamentos() + "Val Aprox Tributos: " + DecimalFormatadoBr(vTotTrib, kMascaraPadrao);
  double base = 0;
  // ptValorNF sums product, freight, other, insurance, IPI and ICMS ST; every other mode, custom
  // included, uses vProd alone. Example: vTotTrib 15 on vProd 100 gives 15 percent.
  if (TributosPercentual() == ptValorNF)
    base = D(det.Prod.vProd) + D(det.Prod.vFrete) + D(det.Prod.vOutro) + D(det.Prod.vSeg) +
           D(det.Imposto.IPI.vIPI) + D(det.Imposto.ICMS.vICMSST);
  else
    base = D(det.Prod.vProd);
  // A zero base prints the value without a percentage, so no division by zero occurs.
  if (base != 0) r += " (" + DecimalFormatadoBr(vTotTrib * 100 / base, kMascaraPadrao) + "%)";
  return r;
}

std::string TVIZuNFeDANFEClass::ManterVeiculos(const TNFe& aNFE, int inItem) const {
  if (!IndiceValido(aNFE, inItem)) return "";
  const TveicProd& v = aNFE.Det.Items(inItem)->Prod.veicProd;
  // A vehicle block is printed only when the item has a chassis.
  if (v.chassi.empty()) return "";
  const std::string sep = SeparadorDetalhamentos();
  std::string r = sep;
  // DetVeiculos is a std::set, so fields print in enum order whatever order they were inserted in.
  for (TDetVeiculo m : DetVeiculos) {
    std::string rotulo, valor;
    switch (m) {
      case dv_tpOp: rotulo = "TIPO DA OPERAÇÃO: "; valor = TipoOperacaoParaDescricao(v.tpOP); break;
      case dv_chassi: rotulo = "CHASSI: "; valor = v.chassi; break;
      case dv_cCor: rotulo = "CÓDIGO DA COR: "; valor = v.cCor; break;
      case dv_xCor: rotulo = "NOME DA COR: "; valor = v.xCor; break;
      case dv_pot: rotulo = "POTÊNCIA DO MOTOR: "; valor = v.pot; break;
      case dv_cilin: rotulo = "CILINDRADAS: "; valor = v.Cilin; break;
      case dv_pesoL: rotulo = "PESO LÍQUIDO: "; valor = v.pesoL; break;
      case dv_pesoB: rotulo = "PESO BRUTO: "; valor = v.pesoB; break;
      case dv_nSerie: rotulo = "NÚMERO DE SÉRIE: "; valor = v.nSerie; break;
      case dv_tpComb: rotulo = "COMBUSTÍVEL: "; valor = CombustivelParaDescricao(v.tpComb); break;
      case dv_nMotor: rotulo = "NÚMERO DO MOTOR: "; valor = v.nMotor; break;
      case dv_CMT: rotulo = "CAP. MÁX. TRAÇÃO: "; valor = v.CMT; break;
      case dv_dist: rotulo = "DISTÂNCIA ENTRE EIXOS: "; valor = v.dist; break;
      case dv_anoMod: rotulo = "ANO DO MODELO: "; valor = std::to_string(v.anoMod); break;
      case dv_anoFab: rotulo = "ANO DE FABRICAÇÃO: "; valor = std::to_string(v.anoFab); break;
      case dv_tpPint: rotulo = "TIPO DE PINTURA: "; valor = v.tpPint; break;
      case dv_tpVeic: rotulo = "TIPO DE VEÍCULO: "; valor = TipoVeiculoParaDescricao(v.tpVeic); break;
      case dv_espVeic: rotulo = "ESPÉCIE DO VEÍCULO: "; valor = EspecieVeiculoParaDescricao(v.espVeic); break;
      case dv_VIN: rotulo = "VIN (CHASSI): "; valor = CondicaoVINParaDescricao(v.VIN); break;
      case dv_condVeic: rotulo = "CONDIÇÃO DO VEÍCULO: "; valor = CondicaoVeiculoParaDescricao(v.condVeic); break;
      case dv_cMod: rotulo = "CÓDIGO MARCA MODELO: "; valor = v.cMod; break;
      case dv_cCorDENATRAN: rotulo = "CÓDIGO COR DENATRAN: "; valor = CorDENATRANParaDescricao(v.cCorDENATRAN); break;
      case dv_lota: rotulo = "CAPACIDADE MÁXIMA DE LOTAÇÃO: "; valor = std::to_string(v.lota); break;
      case dv_tpRest: rotulo = "RESTRIÇÃO: "; valor = RestricaoVeiculoParaDescricao(v.tpRest); break;
    }
    // A selected field prints its label even when its value is empty; every pair ends with the
    // separator, and the block also starts with one.
    r += rotulo + valor + sep;
  }
  return r;
}

std::string TVIZuNFeDANFEClass::ManterMedicamentos(const TNFe& aNFE, int inItem) const {
  if (!IndiceValido(aNFE, inItem)) return "";
  const TmedCollection& med = aNFE.Det.Items(inItem)->Prod.med;
  if (med.Count() == 0) return "";
  const std::string sep = SeparadorDetalhamentos();
  // Notes below version 4 print lot, quantity and dates per medicine; from version 4 only the
  // ANVISA code, which no DetMedicamentos switch turns off.
  const bool antigo = static_cast<double>(aNFE.infNFe.Versao) < 4;
  auto tem = [this](TDetMedicamento m) { return DetMedicamentos.count(m) > 0; };
  std::string r = sep;
  for (int i = 0; i < med.Count(); ++i) {
    const TmedCollectionItem& m = *med.Items(i);
    if (antigo) {
      if (tem(dm_nLote)) r += "LOTE: " + m.nLote + sep;
      if (tem(dm_qLote)) r += "QTD: " + DecimalFormatadoBr(D(m.qLote), ",0.000") + sep;
      if (tem(dm_dFab)) r += "FAB: " + DataCurta(m.dFab) + sep;
      if (tem(dm_dVal)) r += "VAL: " + DataCurta(m.dVal) + sep;
    } else {
      r += "C.P. ANVISA " + m.cProdANVISA + sep;
    }
    // PMC prints in both layouts, but only when selected and positive.
    if (tem(dm_vPMC) && D(m.vPMC) > 0) r += "PMC: R$" + DecimalFormatadoBr(D(m.vPMC), kMascaraPadrao) + sep;
  }
  return r;
}

std::string TVIZuNFeDANFEClass::ManterRastro(const TNFe& aNFE, int inItem) const {
  // With no batch field selected the result is empty, even when the item has batches.
  if (!IndiceValido(aNFE, inItem) || DetRastros.empty()) return "";
  const TRastroCollection& rastro = aNFE.Det.Items(inItem)->Prod.rastro;
  if (rastro.Count() == 0) return "";
  const std::string sep = SeparadorDetalhamentos();
  auto tem = [this](TDetRastro m) { return DetRastros.count(m) > 0; };
  std::string r = sep;
  for (int i = 0; i < rastro.Count(); ++i) {
    const TRastroCollectionItem& x = *rastro.Items(i);
    if (tem(dr_nLote)) r += "LOTE: " + x.nLote + sep;
    if (tem(dr_qLote)) r += "QTD: " + DecimalFormatadoBr(D(x.qLote), kMascaraPadrao) + sep;
    // Batch dates use DataFormatada, while medicine dates above use the regional short date.
    if (tem(dr_dFab)) r += "FAB: " + DataFormatada(x.dFab) + sep;
    if (tem(dr_dVal)) r += "VAL: " + DataFormatada(x.dVal) + sep;
    // The aggregation code needs both its switch and a non-empty value.
    if (tem(dr_cAgreg) && !x.cAgreg.empty()) r += "C.AGREGAÇÃO: " + x.cAgreg + sep;
  }
  return r;
}

std::string TVIZuNFeDANFEClass::ManterArma(const TNFe& aNFE, int inItem) const {
  if (!IndiceValido(aNFE, inItem)) return "";
  const TarmaCollection& arma = aNFE.Det.Items(inItem)->Prod.arma;
  if (arma.Count() == 0) return "";
  const std::string sep = SeparadorDetalhamentos();
  auto tem = [this](TDetArmamento m) { return DetArmamentos.count(m) > 0; };
  std::string r = sep;
  // One block per weapon of the item, its fields in fixed order.
  for (int i = 0; i < arma.Count(); ++i) {
    const TarmaCollectionItem& a = *arma.Items(i);
    if (tem(da_tpArma)) r += "TIPO DE ARMA: " + TipoArmaParaDescricao(a.tpArma) + sep;
    if (tem(da_nSerie)) r += "No. SÉRIE ARMA: " + a.nSerie + sep;
    if (tem(da_nCano)) r += "No. SÉRIE CANO: " + a.nCano + sep;
    if (tem(da_descr)) r += "DESCRIÇÃO ARMA: " + a.descr + sep;
  }
  return r;
}

std::string TVIZuNFeDANFEClass::ManterCombustivel(const TNFe& aNFE, int inItem) const {
  if (!IndiceValido(aNFE, inItem)) return "";
  const TComb& c = aNFE.Det.Items(inItem)->Prod.comb;
  // A cProdANP of zero or less means the item has no fuel group.
  if (c.cProdANP <= 0) return "";
  const std::string sep = SeparadorDetalhamentos();
  auto tem = [this](TDetCombustivel m) { return DetCombustiveis.count(m) > 0; };
  std::string r = sep;
  if (tem(dc_cProdANP)) r += "CÓD. PRODUTO ANP: " + std::to_string(c.cProdANP) + sep;
  if (tem(dc_CODIF) && !c.CODIF.empty()) r += "AUTORIZAÇÃO/CODIF: " + c.CODIF + sep;
  if (tem(dc_qTemp) && D(c.qTemp) > 0)
    r += "QTD. FATURADA TEMP. AMBIENTE: " + DecimalFormatadoBr(D(c.qTemp), ",0.0000") + sep;
  if (tem(dc_UFCons)) r += "UF DE CONSUMO: " + c.UFcons + sep;
  // CIDE lines need a positive CIDE base; each line is then gated by its own switch.
  if (D(c.CIDE.qBCProd) > 0) {
    if (tem(dc_qBCProd)) r += "BASE DE CÁLCULO CIDE: " + DecimalFormatadoBr(D(c.CIDE.qBCProd), ",0.0000") + sep;
    if (tem(dc_vAliqProd)) r += "ALÍQUOTA CIDE: " + DecimalFormatadoBr(D(c.CIDE.vAliqProd), ",0.0000") + sep;
    if (tem(dc_vCIDE)) r += "VALOR CIDE: " + DecimalFormatadoBr(D(c.CIDE.vCIDE), kMascaraPadrao) + sep;
  }
  const Tencerrante& e = c.encerrante;
  // The pump-meter block appears only with a positive nozzle number; pump number is optional, tank
  // and both readings always print inside it.
  if (e.nBico > 0) {
    r += "ENCERRANTE" + sep;
    r += "BICO: " + std::to_string(e.nBico) + sep;
    if (e.nBomba > 0) r += "BOMBA: " + std::to_string(e.nBomba) + sep;
    r += "TANQUE: " + std::to_string(e.nTanque) + sep;
    r += "NO INÍCIO: " + DecimalFormatadoBr(D(e.vEncIni), ",0.000") + sep;
    r += "NO FINAL: " + DecimalFormatadoBr(D(e.vEncFin), ",0.000") + sep;
  }
  return r;
}

// Either the money discount or a percentage of unit price times quantity. Example: discount 5,
// unit 10, quantity 5 gives 5*100/50 = 10. Any zero or negative input in percentage mode yields 0.
double TVIZuNFeDANFEClass::ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) const {
  if (!ImprimeDescPorPercentual) return D(dvDesc);
  if (D(dvDesc) > 0 && dVUnCom > 0 && dQCom > 0) return D(dvDesc) * 100 / (dVUnCom * dQCom);
  return 0;
}

// Percentage of products or of the note total, or the stored custom value; a zero or negative
// denominator yields 0. Example: vTotTrib 30 on vNF 200 gives 15.
double TVIZuNFeDANFEClass::ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const {
  switch (TributosPercentual()) {
    case ptValorProdutos: return dVProd > 0 ? dVTotTrib * 100 / dVProd : 0;
    case ptValorNF: return dVNF > 0 ? dVTotTrib * 100 / dVNF : 0;
    case ptPersonalizado: return TributosPercentualPersonalizado();
  }
  return 0;
}

// With idaiComValor a zero or negative value hides the column.
bool TVIZuNFeDANFEClass::ManterColunaDesconto(double Value) const {
  switch (ImprimeDescAcrescItem) {
    case idaiSempre: return true;
    case idaiNunca: return false;
    case idaiComValor: return Value > 0;
  }
  return false;
}

std::string TVIZuNFeDANFEClass::ManterDocreferenciados(const TNFe& aNFE) const {
  if (!ExibeDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0) return "";
  std::string r;
  // Groups entries under one label: the first is "label(value)", a label already present in the
  // text adds ", (value)", a new label adds ", label(value)". Example: two NF-e keys then a CT-e
  // give "NFe Ref.:(k1), (k2), CTe Ref.:(k3)".
  auto adicionar = [&r](const std::string& rotulo, const std::string& valor) {
    if (r.empty())
      r = rotulo + "(" + valor + ")";
    else if (r.find(rotulo) != std::string::npos)
      r += ", (" + valor + ")";
    else
      r += ", " + rotulo + "(" + valor + ")";
  };
  for (int i = 0; i < aNFE.Ide.NFref.Count(); ++i) {
    const TNFrefCollectionItem& ref = *aNFE.Ide.NFref.Items(i);
    if (!ref.refNFe.empty()) {
      // Reads the two characters Copiar takes at 21 and skips non-digits, so "65" gives 65 and the
      // NFCe label; a short key can give 0 and the NFe label.
      int modelo = 0;
      for (char c : Copiar(ref.refNFe, 21, 2))
        if (c >= '0' && c <= '9') modelo = modelo * 10 + (c - '0');
      const char* rotulo = modelo == 59 ? "CFe-SAT Ref.:" : modelo == 65 ? "NFCe Ref.:" : "NFe Ref.:";
      adicionar(rotulo, ChaveAcessoFormatada(ref.refNFe));
    }
    if (!ref.refCTe.empty()) adicionar("CTe Ref.:", ChaveAcessoFormatada(ref.refCTe));
    // ECF, paper NF and producer NF references are added only when their model, issuer CNPJ or
    // positive number is present.
    if (ref.RefECF.modelo != ECFModRefVazio)
      adicionar("ECF Ref.:", "modelo: " + ECFModRefParaTexto(ref.RefECF.modelo) + " ECF: " + ref.RefECF.nECF +
                                 " COO: " + ref.RefECF.nCOO);
    if (!ref.RefNF.CNPJ.empty())
      adicionar("NF Ref.:", "série: " + std::to_string(ref.RefNF.serie) + " número: " +
                                std::to_string(ref.RefNF.nNF) + " emit: " + CNPJouCPFFormatado(ref.RefNF.CNPJ) +
                                " modelo: " + std::to_string(ref.RefNF.modelo));
    if (ref.RefNFP.nNF > 0)
      adicionar("NFP Ref.:", "série: " + std::to_string(ref.RefNFP.serie) + " número: " +
                                 std::to_string(ref.RefNFP.nNF) + " modelo: " + ref.RefNFP.modelo +
                                 " emit: " + CNPJouCPFFormatado(ref.RefNFP.CNPJCPF) + " IE: " + ref.RefNFP.IE +
                                 " UF: " + CodigoUFParaSiglaUF(ref.RefNFP.cUF));
  }
  // The closing separator is added only when at least one reference was written.
  if (!r.empty()) r += SeparadorDetalhamentos();
  return r;
}

std::string TVIZuNFeDANFEClass::ManterContingencia(const TNFe& aNFE) const {
  // Every contingency mode but DPEC gets the same fixed notice; DPEC adds the start time and
  // justification, each a single space when missing; teNormal gives "". The ";" become line breaks
  // later.
  switch (aNFE.Ide.tpEmis) {
    case teContingencia:
    case teSCAN:
    case teFSDA:
    case teSVCAN:
    case teSVCRS:
    case teSVCSP:
    case teOffLine:
      return "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS;";
    case teDPEC: {
      const std::string inicio = aNFE.Ide.dhCont == 0 ? " " : DataHoraRegional(aNFE.Ide.dhCont);
      const std::string motivo = aNFE.Ide.xJust.empty() ? " " : aNFE.Ide.xJust;
      return "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL;"
             "DATA/HORA INÍCIO: " + inicio + ";MOTIVO CONTINGÊNCIA: " + motivo + ";";
    }
    case teNormal:
      break;
  }
  return "";
}

std::string TVIZuNFeDANFEClass::ManterProtocolo(const TNFe& aNFE) const {
  // Printed only for teContingencia or teFSDA notes whose protocol status is 100, with a fixed
  // date format rather than the regional one.
  if ((aNFE.Ide.tpEmis == teContingencia || aNFE.Ide.tpEmis == teFSDA) && aNFE.procNFe.cStat == 100)
    return "PROTOCOLO DE AUTORIZAÇÃO DE USO: " + aNFE.procNFe.nProt + " " +
           DataHoraFormatada(aNFE.procNFe.dhRecbto, "DD/MM/YYYY hh:nn:ss") + ";";
  return "";
}

std::string TVIZuNFeDANFEClass::ManterSuframa(const TNFe& aNFE) const {
  // Needs both a destination SUFRAMA registration and the display switch.
  if (!aNFE.Dest.ISUF.empty() && ExibeDadosInscricaoSuframa) return "INSCRIÇÃO SUFRAMA: " + aNFE.Dest.ISUF + ";";
  return "";
}

std::string TVIZuNFeDANFEClass::ManterPagamentos(const TNFe& aNFE) const {
  // Only the eipAdicionais setting puts payments here. For two payments X and Y the text is
  // "Pagamento(s): (X, Y)" followed by the separator.
  if (ExibeCampoDePagamento != eipAdicionais || aNFE.pag.Count() == 0) return "";
  std::string r;
  for (int i = 0; i < aNFE.pag.Count(); ++i) {
    const TpagCollectionItem& p = *aNFE.pag.Items(i);
    const std::string texto =
        FormaPagamentoParaDescricao(p.tPag, p.xPag) + " R$" + DecimalFormatadoBr(D(p.vPag), kMascaraPadrao);
    r += (i == 0 ? "Pagamento(s): (" : ", ") + texto;
  }
  return r + ")" + SeparadorDetalhamentos();
}

std::string TVIZuNFeDANFEClass::QuebraDeLinhaUsuario() const {
  // Without a linked component this returns "", and InfComplUsuario then leaves the text
  // unchanged.
  if (const TVIZuNFe* nfe = NFeComponente()) return nfe->Configuracoes().WebServices().QuebradeLinha;
  return "";
}

std::string TVIZuNFeDANFEClass::InfComplUsuario(const TNFe& aNFE) const {
  std::string texto = ManterInfCompl(aNFE);
  const std::string quebra = QuebraDeLinhaUsuario();
  // Every occurrence of the break text becomes CR LF; the ";" of this text are not touched, since
  // only the system notes pass through the ";" replacement.
  if (!quebra.empty()) texto = TrocarTexto(texto, quebra, kCRLF);
  return texto;
}

std::string TVIZuNFeDANFEClass::ManterInformacoesDadosAdicionais(const TNFe& aNFE) const {
  auto linhas = [](const std::string& s) { return TrocarTexto(s, ";", kCRLF); };
  // System notes in a fixed order, protocol first and contributor fields last, with their ";"
  // turned into CR LF; the taxpayer's text is appended afterwards without that replacement.
  std::string texto = linhas(ManterProtocolo(aNFE) + ManterSuframa(aNFE) + ManterPagamentos(aNFE) +
                             ManterDocreferenciados(aNFE) + ManterInfAdFisco(aNFE) + ManterObsFisco(aNFE) +
                             ManterProcreferenciado(aNFE) + ManterInfContr(aNFE)) +
                      InfComplUsuario(aNFE);
  const std::string contingencia = ManterContingencia(aNFE);
  // The contingency notice starts a line of its own: run into the user's
  // last word it would print as one word ("COMERCIALDANFE EM ...").
  if (!contingencia.empty() && !texto.empty() && texto.back() != '\n' && texto.back() != '\r') texto += kCRLF;
  // The contingency notice gets its own ";" replacement, so its closing ";" ends the box with a CR
  // LF.
  return texto + linhas(contingencia);
}

}  // namespace vizu
