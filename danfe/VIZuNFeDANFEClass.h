// The common base of the NF-e DANFE engines: layout options both read (stub,
// invoice and service-tax blocks, payments, detail switches per product
// kind) and the text builders of an item's specific details, the
// approximate taxes, referenced documents, contingency, protocol, SUFRAMA and
// payment notes, and the whole additional-information text of the DANFE.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "foundation/fiscal/fscConversao.h"
#include "foundation/fiscal/fscConversaoNFe.h"
#include "webservices/report/VIZuDFeDANFeReport.h"

namespace vizu {

class TInfEvento;
class TNFe;

// Both engines' event reports: the event's author (its CNPJ or CPF, else the
// issuer's document in the key) formatted, printed when no note goes with
// the event; and whether a note is the one the event belongs to (its key is
// the event's).
std::string DocumentoAutorEventoFormatado(const TInfEvento& evento);
bool EhNotaDoEvento(const TNFe& nfe, const TInfEvento& evento);
// Both engines' voiding reports: the reply's CNPJ formatted (the leading
// zeros it may have lost put back), a CPF's eleven digits as a CPF, and a
// reply without one as it stands, never a made-up zero CNPJ.
std::string DocumentoInutilizacaoFormatado(std::string_view documento);

enum TDetVeiculo : std::uint8_t {
  dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie,
  dv_tpComb, dv_nMotor, dv_CMT, dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic,
  dv_espVeic, dv_VIN, dv_condVeic, dv_cMod, dv_cCorDENATRAN, dv_lota, dv_tpRest
};
enum TDetMedicamento : std::uint8_t { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum TDetArmamento : std::uint8_t { da_tpArma, da_nSerie, da_nCano, da_descr };
enum TDetCombustivel : std::uint8_t {
  dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE
};
enum TDetRastro : std::uint8_t { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };

using TDetVeiculos = std::set<TDetVeiculo>;
using TDetMedicamentos = std::set<TDetMedicamento>;
using TDetArmamentos = std::set<TDetArmamento>;
using TDetCombustiveis = std::set<TDetCombustivel>;
using TDetRastros = std::set<TDetRastro>;

class TVIZuNFeDANFEClass : public TVIZuDFeDANFeReport {
 public:
  explicit TVIZuNFeDANFEClass(TVIZuComponent* AOwner = nullptr);

  std::string NomeClasse() const override { return "TVIZuNFeDANFEClass"; }

  bool ImprimeDescPorPercentual = false;
  TImprimirUnidQtdeValor ImprimeValor = iuComercial;
  bool ImprimeDetalhamentoEspecifico = true;
  TfscImprimeDescAcrescItem ImprimeDescAcrescItem = idaiSempre;
  TPosRecibo PosCanhoto = prCabecalho;
  TPosReciboLayout PosCanhotoLayout = prlPadrao;
  bool ExibeResumoCanhoto = true;
  std::string TextoResumoCanhoto;
  bool ExibeCampoFatura = true;
  bool ExibeDadosISSQN = false;
  bool ExibeDadosDocReferenciados = true;
  bool ExibeDadosInscricaoSuframa = true;
  TDetVeiculos DetVeiculos = {dv_chassi, dv_xCor, dv_nSerie, dv_tpComb,
                              dv_nMotor, dv_anoMod, dv_anoFab};
  TDetMedicamentos DetMedicamentos = {dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC};
  TDetArmamentos DetArmamentos = {da_tpArma, da_nSerie, da_nCano, da_descr};
  TDetCombustiveis DetCombustiveis = {dc_cProdANP, dc_CODIF,   dc_qTemp,     dc_UFCons,
                                      dc_CIDE,     dc_qBCProd, dc_vAliqProd, dc_vCIDE};
  TDetRastros DetRastros = {dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg};

  // Any value but ptPersonalizado also sets the custom percentage to 0; the
  // custom percentage is stored only while the setting is ptPersonalizado.
  TfscPercentualTributos TributosPercentual() const { return FTributosPercentual; }
  void SetTributosPercentual(TfscPercentualTributos valor);
  double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
  void SetTributosPercentualPersonalizado(double valor);

  bool ExpandirDadosAdicionaisAuto = false;
  TfscInformacoesDePagamento ExibeCampoDePagamento = eipNunca;

  // A negative quantity gets its decimals like a positive one; only whole
  // values print without them (when decimals are not forced).
  std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true) override;

  // The inherited text, the approximate tax and, when enabled, the
  // specific details of vehicles, medicines, batches, arms and fuel.
  std::string ManterinfAdProd(const TNFe& ANFe, int inItem) const override;
  // Refuses an index outside the item list (EVIZuNFeException).
  std::string ManterXPedNItemPed(const TNFe& ANFe, int inItem) const override;

  virtual std::string ManterVeiculos(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterMedicamentos(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterArma(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterCombustivel(const TNFe& aNFE, int inItem) const;
  virtual std::string ManterRastro(const TNFe& aNFE, int inItem) const;
  virtual double ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) const;
  virtual std::string ManterDocreferenciados(const TNFe& aNFE) const;
  virtual std::string ManterContingencia(const TNFe& aNFE) const;
  virtual double ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) const;
  virtual std::string ManterValAprox(const TNFe& aNFE, int inItem) const;

  bool ManterColunaDesconto(double Value) const;
  std::string ManterProtocolo(const TNFe& aNFE) const;
  std::string ManterSuframa(const TNFe& aNFE) const;
  // The DANFE's additional-information box. The system's own notes break
  // lines at their ";"; the taxpayer's complementary text keeps its ";" and
  // breaks only at the configured line-break text (see QuebraDeLinhaUsuario).
  std::string ManterInformacoesDadosAdicionais(const TNFe& aNFE) const;
  std::string ManterPagamentos(const TNFe& aNFE) const;

  // The text that breaks lines in the taxpayer's own texts: the linked NF-e
  // component's web-service setting QuebradeLinha ("|" by default); empty
  // when no component is linked.
  std::string QuebraDeLinhaUsuario() const;
  // The taxpayer's complementary text with the configured line-break text
  // turned into CR LF and every ";" kept.
  std::string InfComplUsuario(const TNFe& aNFE) const;

 private:
  TfscPercentualTributos FTributosPercentual = ptValorProdutos;
  double FTributosPercentualPersonalizado = 0;
};

}  // namespace vizu
