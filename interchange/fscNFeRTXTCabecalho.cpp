// Record table of the NF-e TXT reader, outside the items: identification,
// referenced documents, parties, places and authorised downloaders (read
// before the items), then totals, transport, billing, payment, additional
// information and the closing groups (read after them).
#include "interchange/fscNFeRTXTRegistros.h"

#include <algorithm>

#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu::rtxt {

namespace {

// ---- identification and references -------------------------------------------------

std::span<const TRegraCampo> CamposIde() {
  using G = TIde;
  using E = Em<G>;
  // The static table is built once, on the first call, and the returned span views it for the rest
  // of the program. dEmi (before 3.10) and dhEmi (3.10 on) both fill the same member dEmi, and so
  // do dSaiEnt and dhSaiEnt; the version flag of each row decides which applies to a file. indPag
  // is read here only before 4.00, since from 4.00 on it belongs to each payment (CamposPag400).
  // indIntermed is read only from 4.00.
  static const TRegraCampo t[] = {
      INT(cUF),
      INT(cNF),
      STR(natOp),
      E::Cod<&G::indPag, TextoParaIndicadorPagamento, IndicadorPagamentoParaTexto>("indPag", V::Antes400),
      E::Int<&G::modelo>("mod"),
      INT(serie),
      INT(nNF),
      E::Dat<&G::dEmi>("dEmi", V::Antes310),
      E::Dat<&G::dSaiEnt>("dSaiEnt", V::Antes310),
      E::Dat<&G::hSaiEnt, tcHor>("hSaiEnt", V::Antes310),
      E::Dat<&G::dEmi, tcDatHor>("dhEmi", V::Desde310),
      E::Dat<&G::dSaiEnt, tcDatHor>("dhSaiEnt", V::Desde310),
      E::Cod<&G::tpNF, TextoParaTipoNFe, TipoNFeParaTexto>("tpNF"),
      E::Cod<&G::idDest, TextoParaDestinoOperacao, DestinoOperacaoParaTexto>("idDest"),
      INT(cMunFG),
      E::Cod<&G::tpImp, TextoParaTipoImpressao, TipoImpressaoParaTexto>("tpImp"),
      E::Cod<&G::tpEmis, TextoParaTipoEmissao, TipoEmissaoParaTexto>("tpEmis"),
      INT(cDV),
      E::Cod<&G::tpAmb, TextoParaTipoAmbiente, TipoAmbienteParaTexto>("tpAmb"),
      E::Cod<&G::finNFe, TextoParaFinalidadeNFe, FinalidadeNFeParaTexto>("finNFe"),
      E::Cod<&G::indFinal, TextoParaConsumidorFinal, ConsumidorFinalParaTexto>("indFinal"),
      E::Cod<&G::indPres, TextoParaPresencaComprador, PresencaCompradorParaTexto>("indPres"),
      E::Cod<&G::indIntermed, TextoParaIndIntermed, IndIntermedParaTexto>("indIntermed", V::Desde400),
      E::Cod<&G::procEmi, TextoParaProcessoEmissao, ProcessoEmissaoParaTexto>("procEmi"),
      STR(verProc),
      E::Dat<&G::dhCont, tcDatHor>("dhCont"),
      STR(xJust),
  };
  return t;
}

// The date-times keep the offset the file gives them, so that the note is
// written again naming the same instants whatever the zone of the machine;
// one written without an offset takes the issuer state's zone when written.
void FusosDaIdentificacao(const TLeituraRegistro& r, void* grupo) {
  // The B rule's locator gives the TIde of the note being read, so the cast matches what was
  // passed in.
  auto& ide = *static_cast<TIde*>(grupo);
  // Runs only for a field the line carries. The text is taken as written (tcEsp) so that the
  // offset at its end reaches FusoDoTexto untrimmed.
  if (r.CampoPresente("dhEmi")) ide.dEmiFuso = FusoDoTexto(r.Texto(tcEsp, "dhEmi"));
  if (r.CampoPresente("dhSaiEnt")) ide.dSaiEntFuso = FusoDoTexto(r.Texto(tcEsp, "dhSaiEnt"));
  // dhCont has no version flag in the table, so its offset is kept in any layout whose B line
  // carries it.
  if (r.CampoPresente("dhCont")) ide.dhContFuso = FusoDoTexto(r.Texto(tcEsp, "dhCont"));
}

// The key is kept as written (tcEsp), not trimmed or decoded; the B13/BA02 locator appends a new
// reference entry for each line.
std::span<const TRegraCampo> CamposRefNFe() {
  using G = TNFrefCollectionItem;
  using E = Em<G>;
  static const TRegraCampo t[] = {ESP(refNFe)};
  return t;
}

std::span<const TRegraCampo> CamposRefCTe() {
  using G = TNFrefCollectionItem;
  using E = Em<G>;
  static const TRegraCampo t[] = {ESP(refCTe)};
  return t;
}

std::span<const TRegraCampo> CamposRefNF() {
  using G = TRefNF;
  using E = Em<G>;
  // AAMM and CNPJ are kept as written. mod fills the member modelo as an integer, unlike the
  // producer note's mod, which is kept as text.
  static const TRegraCampo t[] = {INT(cUF),  ESP(AAMM), ESP(CNPJ), E::Int<&G::modelo>("mod"),
                                  INT(serie), INT(nNF)};
  return t;
}

// The producer note; from 3.10 on its line ends with a CT-e key.
std::span<const TRegraCampo> CamposRefNFPNota() {
  using G = TRefNFP;
  using E = Em<G>;
  // IE is trimmed text. A line of this rule opens a new entry; BA13/BA14 and, from 3.10, the CT-e
  // key of the same line complete that entry.
  static const TRegraCampo t[] = {INT(cUF), ESP(AAMM), STR(IE), E::Str<&G::modelo>("mod"),
                                  INT(serie), INT(nNF)};
  return t;
}

std::span<const TRegraCampo> CamposRefNFPCTe() {
  using G = TNFrefCollectionItem;
  using E = Em<G>;
  // Read only from 3.10 on, into the entry that the first B20a/BA10 rule has just appended
  // (UltimaRef).
  static const TRegraCampo t[] = {E::Esp<&G::refCTe>("refCTe", V::Desde310)};
  return t;
}

std::span<const TRegraCampo> CamposRefNFPCNPJ() {
  using G = TRefNFP;
  using E = Em<G>;
  // CNPJ and CPF share the member CNPJCPF, so whichever of BA13 and BA14 comes last sets it.
  static const TRegraCampo t[] = {E::Esp<&G::CNPJCPF>("CNPJ")};
  return t;
}

std::span<const TRegraCampo> CamposRefNFPCPF() {
  using G = TRefNFP;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Esp<&G::CNPJCPF>("CPF")};
  return t;
}

std::span<const TRegraCampo> CamposRefECF() {
  using G = TRefECF;
  using E = Em<G>;
  // mod goes through the ECF model code table, so a value outside the table fails the line; nECF
  // and nCOO stay text.
  static const TRegraCampo t[] = {E::Cod<&G::modelo, TextoParaECFModRef, ECFModRefParaTexto>("mod"), STR(nECF),
                                  STR(nCOO)};
  return t;
}

// ---- parties -------------------------------------------------------------------------

std::span<const TRegraCampo> CamposEmit() {
  using G = TEmit;
  using E = Em<G>;
  // CRT goes through its code table. CNPJ and CPF both fill CNPJCPF.
  static const TRegraCampo t[] = {
      STR(xNome), STR(xFant), STR(IE), STR(IEST), STR(IM), STR(CNAE),
      E::Cod<&G::CRT, TextoParaCRT, CRTParaTexto>("CRT"),
      // No layout's C line carries the tax id (C02 and C02a do): an id that
      // is not there must not erase the one already read.
      E::Str<&G::CNPJCPF>("CNPJ", V::Todas, true),
      E::Str<&G::CNPJCPF>("CPF", V::Todas, true),
  };
  return t;
}

std::span<const TRegraCampo> CamposEmitCNPJ() {
  using G = TEmit;
  using E = Em<G>;
  // Used with the emitSemId locator, which passes the line over once the issuer already has an id.
  static const TRegraCampo t[] = {E::Str<&G::CNPJCPF>("CNPJ")};
  return t;
}

std::span<const TRegraCampo> CamposEmitCPF() {
  using G = TEmit;
  using E = Em<G>;
  static const TRegraCampo t[] = {E::Str<&G::CNPJCPF>("CPF")};
  return t;
}

// The issuer's and the recipient's address.
template <class G>
std::span<const TRegraCampo> CamposEndereco() {
  using E = Em<G>;
  // One table serves the issuer (C05) and the recipient (E05). cMun, CEP and cPais are read as
  // integers and the rest as trimmed text.
  static const TRegraCampo t[] = {STR(xLgr), STR(nro), STR(xCpl), STR(xBairro),
                                  INT(cMun), STR(xMun), STR(UF),  INT(CEP),
                                  INT(cPais), STR(xPais), STR(fone)};
  return t;
}

void PaisPadrao(const TLeituraRegistro&, void* grupo) {
  // The group is the TEnderecoNFe the C05/E05 locator gave; those locators cast to that base so
  // that this cast back is exact.
  auto* e = static_cast<TEnderecoNFe*>(grupo);
  // Only cPais is tested: a cPais of 0 sets both fields, so an xPais written with it is replaced
  // by "BRASIL"; a nonzero cPais with an empty xPais is left as it is.
  if (e->cPais == 0) {
    e->cPais = 1058;
    e->xPais = "BRASIL";
  }
}

std::span<const TRegraCampo> CamposAvulsa() {
  using G = TAvulsa;
  using E = Em<G>;
  // dEmi and dPag are dates and vDAR a decimal; the other fields of the D line are trimmed text.
  static const TRegraCampo t[] = {STR(CNPJ), STR(xOrgao), STR(matr), STR(xAgente),
                                  STR(fone), STR(UF),     STR(nDAR), DAT(dEmi),
                                  DEC(vDAR), STR(repEmi), DAT(dPag)};
  return t;
}

std::span<const TRegraCampo> CamposDest() {
  using G = TDest;
  using E = Em<G>;
  // The tax id comes from E02, E03 or E03a; the TXT tag "email" fills the member Email.
  static const TRegraCampo t[] = {
      STR(xNome), E::Cod<&G::indIEDest, TextoParaIndIEDest, IndIEDestParaTexto>("indIEDest"),
      STR(IE),    STR(ISUF),
      STR(IM),    E::Str<&G::Email>("email"),
  };
  return t;
}

template <class G>
std::span<const TRegraCampo> CamposCNPJ() {
  using E = Em<G>;
  // "template" is needed because E depends on the parameter G. One table serves every group with a
  // CNPJCPF member: recipient, places, carrier and authorised downloaders.
  static const TRegraCampo t[] = {E::template Str<&G::CNPJCPF>("CNPJ")};
  return t;
}

template <class G>
std::span<const TRegraCampo> CamposCPF() {
  using E = Em<G>;
  static const TRegraCampo t[] = {E::template Str<&G::CNPJCPF>("CPF")};
  return t;
}

std::span<const TRegraCampo> CamposIdEstrangeiro() {
  using G = TDest;
  using E = Em<G>;
  // The foreign id goes into the same TDest as the recipient's E line.
  static const TRegraCampo t[] = {STR(idEstrangeiro)};
  return t;
}

// Pick-up and delivery places. The 1.10 line carries the tax id itself; in
// the other layouts it reads empty and leaves the F02/G02 value alone.
template <class G>
std::span<const TRegraCampo> CamposLocal() {
  using E = Em<G>;
  // The last three fields, email and IE, are read only where the line's layout has them, since
  // each field is found by tag and not by column.
  static const TRegraCampo t[] = {
      E::template Str<&G::CNPJCPF>("CNPJ", V::Todas, true),
      STR(xLgr), STR(nro), STR(xCpl), STR(xBairro), INT(cMun), STR(xMun), STR(UF), INT(CEP),
      INT(cPais), STR(xPais), STR(fone), E::template Str<&G::Email>("email"), STR(IE)};
  return t;
}

template <class G>
std::span<const TRegraCampo> CamposLocalNome() {
  using E = Em<G>;
  // The F02b/G02b line carries only the name of the pick-up or delivery party.
  static const TRegraCampo t[] = {STR(xNome)};
  return t;
}

// ---- totals -------------------------------------------------------------------------

std::span<const TRegraCampo> CamposICMSTot() {
  using G = TICMSTot;
  using E = Em<G>;
  // W02 holds all these totals on one line. Each is found by its tag in the line's layout, so a
  // total that an older layout lacks does not shift the others.
  static const TRegraCampo t[] = {
      DEC(vBC),      DEC(vICMS), DEC(vICMSDeson), DEC(vFCP),       DEC(vBCST),
      DEC(vST),      DEC(vFCPST), DEC(vFCPSTRet), DEC(vProd),      DEC(vFrete),
      DEC(vSeg),     DEC(vDesc), DEC(vII),        DEC(vIPI),       DEC(vIPIDevol),
      DEC(vPIS),     DEC(vCOFINS), DEC(vOutro),   DEC(vNF),        DEC(vTotTrib)};
  return t;
}

std::span<const TRegraCampo> CamposvFCPUFDest() {
  using G = TICMSTot;
  using E = Em<G>;
  // W04c, W04e and W04g each carry one total of the destination-state split and fill the same
  // ICMSTot as W02 (the icmsTot locator).
  static const TRegraCampo t[] = {DEC(vFCPUFDest)};
  return t;
}

std::span<const TRegraCampo> CamposvICMSUFDest() {
  using G = TICMSTot;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(vICMSUFDest)};
  return t;
}

std::span<const TRegraCampo> CamposvICMSUFRemet() {
  using G = TICMSTot;
  using E = Em<G>;
  static const TRegraCampo t[] = {DEC(vICMSUFRemet)};
  return t;
}

std::span<const TRegraCampo> CamposISSQNtot() {
  using G = TISSQNtot;
  using E = Em<G>;
  // dCompet is a date and cRegTrib goes through the ISSQN regime code table; all the others are
  // decimals.
  static const TRegraCampo t[] = {
      DEC(vServ),       DEC(vBC),       DEC(vISS),    DEC(vPIS),
      DEC(vCOFINS),     DAT(dCompet),   DEC(vDeducao), DEC(vOutro),
      DEC(vDescIncond), DEC(vDescCond), DEC(vISSRet),
      E::Cod<&G::cRegTrib, TextoParaRegTribISSQN, RegTribISSQNParaTexto>("cRegTrib")};
  return t;
}

std::span<const TRegraCampo> CamposRetTrib() {
  using G = TretTrib;
  using E = Em<G>;
  // All seven retained amounts are decimals, read into the note's retTrib.
  static const TRegraCampo t[] = {DEC(vRetPIS), DEC(vRetCOFINS), DEC(vRetCSLL), DEC(vBCIRRF),
                                  DEC(vIRRF),   DEC(vBCRetPrev), DEC(vRetPrev)};
  return t;
}

// ---- transport -----------------------------------------------------------------------

std::span<const TRegraCampo> CamposTransp() {
  using G = TTransp;
  using E = Em<G>;
  // The X line carries only the freight mode, converted by its code table.
  static const TRegraCampo t[] = {E::Cod<&G::modFrete, TextoParaModalidadeFrete, ModalidadeFreteParaTexto>("modFrete")};
  return t;
}

std::span<const TRegraCampo> CamposTransporta() {
  using G = TTransporta;
  using E = Em<G>;
  // The carrier's CNPJ or CPF comes in X04 or X05, into the same TTransporta.
  static const TRegraCampo t[] = {STR(xNome), STR(IE), STR(xEnder), STR(xMun), STR(UF)};
  return t;
}

void LerMunicipioRetTransp(const TLeituraRegistro& r, void* g, const TRegraCampo& regra) {
  // A rule with its own reader receives the record, the group its locator gave and the rule
  // itself; regra.tag here is "cMunFG".
  static_cast<TretTransp*>(g)->cMunFG = r.InteiroDeNumero(regra.tag);
}

std::span<const TRegraCampo> CamposRetTransp() {
  using G = TretTransp;
  using E = Em<G>;
  // CFOP is kept as written (tcEsp); the four amounts are decimals.
  static const TRegraCampo t[] = {
      DEC(vServ), DEC(vBCRet), DEC(pICMSRet), DEC(vICMSRet), ESP(CFOP),
      // Written as a number: "3525904" or "3525904.0"; an empty field fails.
      {"cMunFG", tcStr, V::Todas, false, &LerMunicipioRetTransp}};
  return t;
}

template <class G>
std::span<const TRegraCampo> CamposVeiculo() {
  using E = Em<G>;
  // Shared by the vehicle (X18) and each trailer (X22), through their common TVeiculoNFe base.
  static const TRegraCampo t[] = {STR(placa), STR(UF), STR(RNTC)};
  return t;
}

// Before 4.00 the wagon and the ferry end the trailer's line.
std::span<const TRegraCampo> CamposVagaoBalsaNoReboque() {
  using G = TTransp;
  using E = Em<G>;
  // The true flag keeps a vagao or balsa already read when the line leaves the field empty; from
  // 4.00 on these come in X25a and X25b.
  static const TRegraCampo t[] = {E::Str<&G::vagao>("vagao", V::Antes400, true),
                                  E::Str<&G::balsa>("balsa", V::Antes400, true)};
  return t;
}

std::span<const TRegraCampo> CamposVagao() {
  using G = TTransp;
  using E = Em<G>;
  // X25a: the wagon on a line of its own.
  static const TRegraCampo t[] = {STR(vagao)};
  return t;
}

std::span<const TRegraCampo> CamposBalsa() {
  using G = TTransp;
  using E = Em<G>;
  // X25b: the ferry on a line of its own.
  static const TRegraCampo t[] = {STR(balsa)};
  return t;
}

std::span<const TRegraCampo> CamposVol() {
  using G = TVolCollectionItem;
  using E = Em<G>;
  // qVol is an integer and the weights are decimals; each X26 line appends one volume.
  static const TRegraCampo t[] = {INT(qVol),  STR(esp),   STR(marca),
                                  STR(nVol),  DEC(pesoL), DEC(pesoB)};
  return t;
}

std::span<const TRegraCampo> CamposLacre() {
  using G = TLacresCollectionItem;
  using E = Em<G>;
  // Each X33 line appends one seal to the last volume read.
  static const TRegraCampo t[] = {STR(nLacre)};
  return t;
}

// ---- billing and payment ----------------------------------------------------------------

std::span<const TRegraCampo> CamposFat() {
  using G = TFat;
  using E = Em<G>;
  // One invoice per note: Y02 fills Cobr.Fat.
  static const TRegraCampo t[] = {STR(nFat), DEC(vOrig), DEC(vDesc), DEC(vLiq)};
  return t;
}

std::span<const TRegraCampo> CamposDup() {
  using G = TDupCollectionItem;
  using E = Em<G>;
  // Each Y07 line appends one instalment with its due date and value.
  static const TRegraCampo t[] = {STR(nDup), DAT(dVenc), DEC(vDup)};
  return t;
}

std::span<const TRegraCampo> CamposPag400() {
  using G = TpagCollectionItem;
  using E = Em<G>;
  // 4.00 YA01 record: the payment indicator belongs to each payment here, while before 4.00 it
  // belongs to ide.
  static const TRegraCampo t[] = {E::Cod<&G::indPag, TextoParaIndicadorPagamento, IndicadorPagamentoParaTexto>("indPag"),
                                  E::Cod<&G::tPag, TextoParaFormaPagamento, FormaPagamentoParaTexto>("tPag"), DEC(vPag)};
  return t;
}

void CartaoIntegrado(const TLeituraRegistro&, void* grupo) {
  bool ok = false;
  // Converts the text "1" with the integration code table, giving the value the comments here call
  // integrated.
  static_cast<TpagCollectionItem*>(grupo)->tpIntegra = TextoParaTpIntegra(ok, "1");
}

// Payment kinds that no card group belongs to: cash, cheque, store credit,
// trade bill, bank slip, no payment.
bool FormaSemCartao(TfscFormaPagamento f) {
  // Any other kind is treated as one that may carry a card, and its card fields are read.
  return f == fpDinheiro || f == fpCheque || f == fpCreditoLoja || f == fpDuplicataMercantil ||
         f == fpBoletoBancario || f == fpSemPagamento;
}

// Values that systems put in the card fields when there is no card: empty,
// or zeros (brand "00", integration "0", a CNPJ of zeros).
bool ValorDePreenchimento(std::string_view v) {
  // True when every character is '0', and also for the empty text: "", "00" and "00000000000000"
  // pass, "01" and "123" do not.
  return v.find_first_not_of('0') == std::string_view::npos;
}

// The card fields of a payment line. On a payment that takes no card (cash,
// for one) the group does not apply: placeholders are passed over with an
// alert, real values contradict the payment and refuse the line. The tags
// are those of the line's layout (the 3.10 "card", the 4.00 revisions'
// "tpIntegra"; YA04 has none and its card counts as integrated).
struct TCampoCartao {
  // The tag as the payment line's layout names it.
  std::string_view tag;
  // The field's trimmed text (tcStr).
  std::string valor;
};

// True when the card is to be read; false when it was passed over.
bool CartaoSeAplica(const TLeituraRegistro& r, const TpagCollectionItem& p,
                    std::span<const std::string_view> tags) {
  std::vector<TCampoCartao> campos;
  // Every tag is read before the payment kind is tested, so the list holds each card field
  // whatever the kind.
  for (std::string_view tag : tags) campos.push_back({tag, r.Texto(tcStr, tag)});
  // A kind that can take a card: the caller reads the card as it stands.
  if (!FormaSemCartao(p.tPag)) return true;
  const bool vazio = std::all_of(campos.begin(), campos.end(),
                                 [](const TCampoCartao& c) { return c.valor.empty(); });
  // A cardless payment with every card field empty: nothing to read and nothing to report.
  if (vazio) return false;
  std::string dados, reais;
  // dados lists every non-empty field and reais only those that are not all zeros. Example: cash
  // with tBand "00" and cAut "123" gives dados "tBand 00, cAut 123" and reais "cAut 123", so the
  // line is refused.
  for (const TCampoCartao& c : campos) {
    if (c.valor.empty()) continue;
    const std::string d = std::string(c.tag) + " " + c.valor;
    dados += (dados.empty() ? "" : ", ") + d;
    if (!ValorDePreenchimento(c.valor)) reais += (reais.empty() ? "" : ", ") + d;
  }
  const std::string forma = "tPag " + FormaPagamentoParaTexto(p.tPag) + " (" +
                            FormaPagamentoParaDescricao(p.tPag, "") + ")";
  // A real value on a cardless payment refuses the line, naming the values that contradict it.
  if (!reais.empty())
    r.Recusar("o pagamento " + forma + " traz dados de cartão (" + reais +
              "), e o grupo do cartão não cabe nessa forma de pagamento");
  // Only placeholders reach here, for example cash with tBand "00" and a CNPJ of zeros: an alert
  // lists them and the card is not read.
  r.Alertar("grupo do cartão com valores de preenchimento (" + dados + ") no pagamento " + forma +
            ", a que não se aplica: ignorado");
  return false;
}

std::span<const TRegraCampo> CamposCartao() {
  using G = TpagCollectionItem;
  using E = Em<G>;
  // The three card fields of YA04, read by LerCartaoDoPagamento; the brand goes through its code
  // table.
  static const TRegraCampo t[] = {STR(CNPJ), E::Cod<&G::tBand, TextoParaBandeiraCartao, BandeiraCartaoParaTexto>("tBand"),
                                  STR(cAut)};
  return t;
}

// YA04: the card of the last payment, integrated.
void LerCartaoDoPagamento(const TLeituraRegistro& r, void* grupo, const TRegraCampo&) {
  // The group is the last payment, which the YA04 locator finds among those opened by YA (before
  // 4.00) or YA01.
  auto* p = static_cast<TpagCollectionItem*>(grupo);
  static constexpr std::string_view tags[] = {"CNPJ", "tBand", "cAut"};
  // A passed-over card leaves the payment's card fields and tpIntegra as they were.
  if (!CartaoSeAplica(r, *p, tags)) return;
  // Each row is applied through its own reader, as the generic reading would do.
  for (const TRegraCampo& c : CamposCartao()) c.ler(r, grupo, c);
  // The YA04 record has no integration field, so a card read here is always set as integrated.
  CartaoIntegrado(r, grupo);
}

std::span<const TRegraCampo> CamposCartaoDoPagamento() {
  // One row stands for the whole card: its reader reads every card field and decides first whether
  // the card applies.
  static const TRegraCampo t[] = {{"tBand", tcStr, V::Todas, false, &LerCartaoDoPagamento}};
  return t;
}

// The card of a one-line payment: before 4.00 the table's line; in 4.00 the
// revisions' (the card and, in some, the integration type). A 4.00 card
// without its integration type is taken as integrated, as the YA04 record
// takes it; otherwise the writer, which writes a card only with its type,
// would drop the card.
void LerCartaoNaLinhaDoPagamento(const TLeituraRegistro& r, void* grupo, const TRegraCampo&) {
  using G = TpagCollectionItem;
  using E = Em<G>;
  auto* p = static_cast<G*>(grupo);
  // Both spellings of the integration field are listed ("card" in the 3.10 line, "tpIntegra" in
  // the 4.00 revisions), so placeholders are found whichever the layout uses.
  static constexpr std::string_view tags[] = {"card", "tpIntegra", "CNPJ", "tBand", "cAut"};
  if (!CartaoSeAplica(r, *p, tags)) return;
  // "card" and "tpIntegra" both fill tpIntegra. The latter is read from 4.00 on, and its true flag
  // keeps a value that "card" already set when it is empty.
  static const TRegraCampo t[] = {
      E::Cod<&G::tpIntegra, TextoParaTpIntegra, TpIntegraParaTexto>("card"),
      STR(CNPJ),
      E::Cod<&G::tBand, TextoParaBandeiraCartao, BandeiraCartaoParaTexto>("tBand"),
      STR(cAut),
      E::Cod<&G::tpIntegra, TextoParaTpIntegra, TpIntegraParaTexto>("tpIntegra", V::Desde400, true)};
  // This table is walked here and not by the generic reading, so its version flags are applied
  // here: a Desde400 row only for a 4.00 file.
  for (const TRegraCampo& c : t)
    if (c.versao != V::Desde400 || r.Versao() >= 4.00) c.ler(r, grupo, c);
  // Before 4.00, or when the line gave an integration type, nothing more is done.
  if (r.Versao() < 4.00 || p->tpIntegra != tiNaoInformado) return;
  // A 4.00 card with any of CNPJ, brand or authorisation present but no integration type is set as
  // integrated. The brand is tested by its text, since its converted member is not tested for
  // empty here.
  if (!p->CNPJ.empty() || !r.Texto(tcStr, "tBand").empty() || !p->cAut.empty())
    CartaoIntegrado(r, grupo);
}

// One YA line, one payment: the indicator (4.00), the kind and the value,
// then its card.
std::span<const TRegraCampo> CamposPagEmUmaLinha() {
  using G = TpagCollectionItem;
  using E = Em<G>;
  // Before 4.00 the line is the kind, the value and the card; from 4.00 on the indicator comes
  // first.
  static const TRegraCampo t[] = {
      E::Cod<&G::indPag, TextoParaIndicadorPagamento, IndicadorPagamentoParaTexto>("indPag", V::Desde400),
      E::Cod<&G::tPag, TextoParaFormaPagamento, FormaPagamentoParaTexto>("tPag"),
      DEC(vPag),
      {"tBand", tcStr, V::Todas, false, &LerCartaoNaLinhaDoPagamento}};
  return t;
}

std::span<const TRegraCampo> CamposTroco() {
  using G = TpagCollection;
  using E = Em<G>;
  // YA09 gives the change of the whole payment list, not of a single payment.
  static const TRegraCampo t[] = {DEC(vTroco)};
  return t;
}

// The change in a 4.00 payment line: the list's own, kept when a later line
// leaves it empty.
std::span<const TRegraCampo> CamposTrocoNaLinhaDoPagamento() {
  using G = TpagCollection;
  using E = Em<G>;
  // The same YA line also fills the change through the second YA rule, which locates the
  // collection rather than the payment.
  static const TRegraCampo t[] = {E::Dec<&G::vTroco>("vTroco", V::Desde400, true)};
  return t;
}

// ---- additional information and closing groups ------------------------------------------

std::span<const TRegraCampo> CamposInfAdic() {
  using G = TInfAdic;
  using E = Em<G>;
  // The Z line holds the notes for the tax authority and the complementary information.
  static const TRegraCampo t[] = {STR(infAdFisco), STR(infCpl)};
  return t;
}

template <class G>
std::span<const TRegraCampo> CamposObservacao() {
  using E = Em<G>;
  // One table serves the taxpayer's (Z04) and the authority's (Z07) observations, each line
  // appending one entry.
  static const TRegraCampo t[] = {STR(xCampo), STR(xTexto)};
  return t;
}

std::span<const TRegraCampo> CamposProcRef() {
  using G = TprocRefCollectionItem;
  using E = Em<G>;
  // indProc goes through the process indicator code table; each Z10 line appends one process.
  static const TRegraCampo t[] = {STR(nProc),
                                  E::Cod<&G::indProc, TextoParaIndicadorProcesso, IndicadorProcessoParaTexto>("indProc")};
  return t;
}

std::span<const TRegraCampo> CamposExporta() {
  using G = TExporta;
  using E = Em<G>;
  // The five text fields of the export group (ZA).
  static const TRegraCampo t[] = {STR(UFembarq), STR(xLocEmbarq), STR(UFSaidaPais),
                                  STR(xLocExporta), STR(xLocDespacho)};
  return t;
}

std::span<const TRegraCampo> CamposCompra() {
  using G = TCompra;
  using E = Em<G>;
  // The purchase fields of ZB, all trimmed text.
  static const TRegraCampo t[] = {STR(xNEmp), STR(xPed), STR(xCont)};
  return t;
}

std::span<const TRegraCampo> CamposCana() {
  using G = TCana;
  using E = Em<G>;
  // The sugar-cane group: safra and ref are text, the quantities and values decimals; ZC04 and
  // ZC10 add its daily and deduction entries.
  static const TRegraCampo t[] = {STR(safra),   STR(ref),     DEC(qTotMes), DEC(qTotAnt),
                                  DEC(qTotGer), DEC(vFor),    DEC(vTotDed), DEC(vLiqFor)};
  return t;
}

std::span<const TRegraCampo> CamposForDia() {
  using G = TForDiaCollectionItem;
  using E = Em<G>;
  // Each ZC04 line appends one day's delivery: the day as an integer and the quantity as a
  // decimal.
  static const TRegraCampo t[] = {INT(dia), DEC(qtde)};
  return t;
}

std::span<const TRegraCampo> CamposDeduc() {
  using G = TDeducCollectionItem;
  using E = Em<G>;
  // Each ZC10 line appends one deduction with its description and value.
  static const TRegraCampo t[] = {STR(xDed), DEC(vDed)};
  return t;
}

std::span<const TRegraCampo> CamposRespTec() {
  using G = TinfRespTec;
  using E = Em<G>;
  // ZD01: the technical contact, into infRespTec.
  static const TRegraCampo t[] = {STR(CNPJ), STR(xContato), STR(email), STR(fone)};
  return t;
}

std::span<const TRegraCampo> CamposCSRT() {
  using G = TinfRespTec;
  using E = Em<G>;
  // ZD07 fills idCSRT and hashCSRT into the same infRespTec as ZD01.
  static const TRegraCampo t[] = {INT(idCSRT), STR(hashCSRT)};
  return t;
}

// ---- where each record goes ------------------------------------------------------------

TNFe& D(const TLeituraRegistro& r) { return r.NFe(); }

// Appends a new reference entry and returns it; used by the NF-e key (B13/BA02) and the separate
// CT-e key (B20i/BA19).
void* NovaRef(const TLeituraRegistro& r) { return D(r).Ide.NFref.New(); }
// The entry of a producer note that BA13/BA14 complete.
TNFrefCollectionItem* UltimaRef(const TLeituraRegistro& r) {
  // The entry that the last producer-note line appended. The record id passed names the line that
  // must have opened it in the file's version: B20a before 3.10, BA10 from 3.10 on.
  return r.Ultimo(D(r).Ide.NFref, D(r).infNFe.Versao < 3.10 ? "B20a" : "BA10");
}

}  // namespace

// Each rule pairs the record ids it answers (the older name and the 3.10+ name where they differ)
// with a locator giving the group to fill, its field table and, optionally, a step run on the
// group. Rules of the same id are pushed in the order they must run.
void AdicionarRegistrosCabecalho(std::vector<TRegraRegistro>& t) {
  // FusosDaIdentificacao is the step of the B rule, so the offsets of dhEmi, dhSaiEnt and dhCont
  // reach ide.
  t.push_back({{"B"}, [](const TLeituraRegistro& r) -> void* { return &D(r).Ide; }, CamposIde(),
               FusosDaIdentificacao});
  // B13 and BA02 are the same record in the older and in the 3.10+ layouts.
  t.push_back({{"B13", "BA02"}, NovaRef, CamposRefNFe()});
  // Each B14/BA03 line opens a new reference entry and fills its RefNF.
  t.push_back({{"B14", "BA03"},
               [](const TLeituraRegistro& r) -> void* { return &D(r).Ide.NFref.New()->RefNF; },
               CamposRefNF()});
  // A producer note: the note's fields, then (3.10 on) the CT-e key of the
  // same line, in the same new entry.
  t.push_back({{"B20A", "BA10"},
               [](const TLeituraRegistro& r) -> void* { return &D(r).Ide.NFref.New()->RefNFP; },
               CamposRefNFPNota()});
  // Must stay after the rule above: it completes the entry that rule has just appended with the
  // CT-e key of the same line.
  t.push_back({{"B20A", "BA10"},
               [](const TLeituraRegistro& r) -> void* { return UltimaRef(r); },
               CamposRefNFPCTe()});
  // BA13 and BA14 complete the producer note of the last BA10 (B20a before 3.10) with its CNPJ or
  // CPF.
  t.push_back({{"B20D", "BA13"},
               [](const TLeituraRegistro& r) -> void* { return &UltimaRef(r)->RefNFP; },
               CamposRefNFPCNPJ()});
  t.push_back({{"B20E", "BA14"},
               [](const TLeituraRegistro& r) -> void* { return &UltimaRef(r)->RefNFP; },
               CamposRefNFPCPF()});
  // The referenced CT-e key in a record of its own: 2.00, and the later
  // 4.00 files (3.10 and the 4.00 table end BA10 with it).
  t.push_back({{"B20I", "BA19"}, NovaRef, CamposRefCTe()});
  // Each B20j/BA20 line opens a new reference entry for a fiscal coupon.
  t.push_back({{"B20J", "BA20"},
               [](const TLeituraRegistro& r) -> void* { return &D(r).Ide.NFref.New()->RefECF; },
               CamposRefECF()});

  // The C, C02 and C02a rules share the issuer as their group.
  auto emit = [](const TLeituraRegistro& r) -> void* { return &D(r).Emit; };
  t.push_back({{"C"}, emit, CamposEmit()});
  // C02 and C02a fill the issuer's tax id only while it is empty.
  auto emitSemId = [](const TLeituraRegistro& r) -> void* {
    // Returning null passes the line over, which keeps an id already read.
    return D(r).Emit.CNPJCPF.empty() ? &D(r).Emit : nullptr;
  };
  t.push_back({{"C02"}, emitSemId, CamposEmitCNPJ()});
  t.push_back({{"C02A"}, emitSemId, CamposEmitCPF()});
  t.push_back({{"C05"},
               [](const TLeituraRegistro& r) -> void* {
                 // The explicit cast to the base makes the void* point at the TEnderecoNFe that
                 // the address rows and PaisPadrao cast it back to.
                 return static_cast<TEnderecoNFe*>(&D(r).Emit.EnderEmit);
               },
               CamposEndereco<TEnderecoNFe>(), PaisPadrao});
  // The D line fills the Avulsa group of the note.
  t.push_back({{"D"}, [](const TLeituraRegistro& r) -> void* { return &D(r).Avulsa; },
               CamposAvulsa()});

  // E, E02, E03 and E03a all fill the same recipient.
  auto dest = [](const TLeituraRegistro& r) -> void* { return &D(r).Dest; };
  t.push_back({{"E"}, dest, CamposDest()});
  t.push_back({{"E02"}, dest, CamposCNPJ<TDest>()});
  t.push_back({{"E03"}, dest, CamposCPF<TDest>()});
  t.push_back({{"E03A"}, dest, CamposIdEstrangeiro()});
  t.push_back({{"E05"},
               [](const TLeituraRegistro& r) -> void* {
                 // Cast to the base, as for the issuer's address, for the same reason.
                 return static_cast<TEnderecoNFe*>(&D(r).Dest.EnderDest);
               },
               CamposEndereco<TEnderecoNFe>(), PaisPadrao});

  // Pick-up and delivery are passed as their TLocalNFe base, which CamposLocal and the id tables
  // cast back to.
  auto retirada = [](const TLeituraRegistro& r) -> void* {
    return static_cast<TLocalNFe*>(&D(r).Retirada);
  };
  auto entrega = [](const TLeituraRegistro& r) -> void* {
    return static_cast<TLocalNFe*>(&D(r).Entrega);
  };
  // F and G read CamposLocal, whose kept tax id lets F02/G02 or F02a/G02a set it whatever their
  // order.
  t.push_back({{"F"}, retirada, CamposLocal<TLocalNFe>()});
  t.push_back({{"G"}, entrega, CamposLocal<TLocalNFe>()});
  t.push_back({{"F02"}, retirada, CamposCNPJ<TLocalNFe>()});
  t.push_back({{"G02"}, entrega, CamposCNPJ<TLocalNFe>()});
  t.push_back({{"F02A"}, retirada, CamposCPF<TLocalNFe>()});
  t.push_back({{"G02A"}, entrega, CamposCPF<TLocalNFe>()});
  t.push_back({{"F02B"}, retirada, CamposLocalNome<TLocalNFe>()});
  t.push_back({{"G02B"}, entrega, CamposLocalNome<TLocalNFe>()});

  // Each GA02 or GA03 line appends one authorised downloader, by CNPJ or by CPF.
  t.push_back({{"GA02"}, [](const TLeituraRegistro& r) -> void* { return D(r).autXML.New(); },
               CamposCNPJ<TautXMLCollectionItem>()});
  t.push_back({{"GA03"}, [](const TLeituraRegistro& r) -> void* { return D(r).autXML.New(); },
               CamposCPF<TautXMLCollectionItem>()});
}

// These rules fill the groups read after the items: totals, transport, billing, payment,
// additional information and the closing groups.
void AdicionarRegistrosFechamento(std::vector<TRegraRegistro>& t) {
  // W02, W04c, W04e and W04g all fill the same ICMSTot.
  auto icmsTot = [](const TLeituraRegistro& r) -> void* { return &D(r).Total.ICMSTot; };
  t.push_back({{"W02"}, icmsTot, CamposICMSTot()});
  t.push_back({{"W04C"}, icmsTot, CamposvFCPUFDest()});
  t.push_back({{"W04E"}, icmsTot, CamposvICMSUFDest()});
  t.push_back({{"W04G"}, icmsTot, CamposvICMSUFRemet()});
  // W17 fills the ISSQN totals.
  t.push_back({{"W17"}, [](const TLeituraRegistro& r) -> void* { return &D(r).Total.ISSQNtot; },
               CamposISSQNtot()});
  // W23 fills the retained taxes.
  t.push_back({{"W23"}, [](const TLeituraRegistro& r) -> void* { return &D(r).Total.retTrib; },
               CamposRetTrib()});

  // X fills Transp, and X03 to X05 fill its carrier.
  auto transp = [](const TLeituraRegistro& r) -> void* { return &D(r).Transp; };
  auto transporta = [](const TLeituraRegistro& r) -> void* { return &D(r).Transp.Transporta; };
  t.push_back({{"X"}, transp, CamposTransp()});
  t.push_back({{"X03"}, transporta, CamposTransporta()});
  t.push_back({{"X04"}, transporta, CamposCNPJ<TTransporta>()});
  t.push_back({{"X05"}, transporta, CamposCPF<TTransporta>()});
  // X11 fills the retained ICMS of transport.
  t.push_back({{"X11"}, [](const TLeituraRegistro& r) -> void* { return &D(r).Transp.retTransp; },
               CamposRetTransp()});
  t.push_back({{"X18"},
               [](const TLeituraRegistro& r) -> void* {
                 // The vehicle is passed as its TVeiculoNFe base, matching the cast in the vehicle
                 // table.
                 return static_cast<TVeiculoNFe*>(&D(r).Transp.veicTransp);
               },
               CamposVeiculo<TVeiculoNFe>()});
  t.push_back({{"X22"},
               [](const TLeituraRegistro& r) -> void* {
                 // Each X22 line appends one trailer.
                 return static_cast<TVeiculoNFe*>(D(r).Transp.Reboque.New());
               },
               CamposVeiculo<TVeiculoNFe>()});
  // A second rule on the same X22 line reads the wagon and ferry into Transp, before 4.00 only (by
  // the rows' flags).
  t.push_back({{"X22"}, transp, CamposVagaoBalsaNoReboque()});
  // From 4.00 on the wagon and the ferry come on lines of their own.
  t.push_back({{"X25A"}, transp, CamposVagao()});
  t.push_back({{"X25B"}, transp, CamposBalsa()});
  // Each X26 line appends one volume.
  t.push_back({{"X26"}, [](const TLeituraRegistro& r) -> void* { return D(r).Transp.Vol.New(); },
               CamposVol()});
  t.push_back({{"X33"},
               [](const TLeituraRegistro& r) -> void* {
                 // A seal goes into the last volume; "X26" names the record that must have come
                 // first.
                 return r.Ultimo(D(r).Transp.Vol, "X26")->Lacres.New();
               },
               CamposLacre()});

  // Y02 fills the invoice and each Y07 appends an instalment.
  t.push_back({{"Y02"}, [](const TLeituraRegistro& r) -> void* { return &D(r).Cobr.Fat; },
               CamposFat()});
  t.push_back({{"Y07"}, [](const TLeituraRegistro& r) -> void* { return D(r).Cobr.Dup.New(); },
               CamposDup()});

  // In 4.00 each YA01 line opens one payment.
  t.push_back({{"YA01"}, [](const TLeituraRegistro& r) -> void* { return D(r).pag.New(); },
               CamposPag400()});
  t.push_back({{"YA04"},
               [](const TLeituraRegistro& r) -> void* {
                 // The card goes into the last payment: the one opened by YA before 4.00, by YA01
                 // from 4.00 on.
                 return r.Ultimo(D(r).pag, D(r).infNFe.Versao < 4.00 ? "YA" : "YA01");
               },
               CamposCartaoDoPagamento()});
  // Before 4.00 one YA line is one payment. In the 4.00 table "YA" is the
  // group line and creates nothing; in the later revisions a YA line with
  // fields is one payment.
  t.push_back({{"YA"},
               [](const TLeituraRegistro& r) -> void* {
                 // A 3.10 YA line opens a payment; the 4.00 table's group line, without fields,
                 // opens none; a 4.00 revision's YA line with fields opens one.
                 return D(r).infNFe.Versao < 4.00 || r.LinhaComCampos() ? D(r).pag.New()
                                                                        : nullptr;
               },
               CamposPagEmUmaLinha()});
  t.push_back({{"YA"},
               [](const TLeituraRegistro& r) -> void* {
                 // Only a 4.00 YA line with fields carries the change, and it fills the whole
                 // payment list; elsewhere the null group passes this rule over.
                 return D(r).infNFe.Versao >= 4.00 && r.LinhaComCampos() ? &D(r).pag : nullptr;
               },
               CamposTrocoNaLinhaDoPagamento()});
  // YA09 fills the change of the payment list.
  t.push_back({{"YA09"}, [](const TLeituraRegistro& r) -> void* { return &D(r).pag; },
               CamposTroco()});

  // Z fills the additional information of the note.
  t.push_back({{"Z"}, [](const TLeituraRegistro& r) -> void* { return &D(r).InfAdic; },
               CamposInfAdic()});
  t.push_back({{"Z04"},
               [](const TLeituraRegistro& r) -> void* {
                 // Each Z04 line appends one observation of the taxpayer.
                 return static_cast<TObservacaoNFe*>(D(r).InfAdic.obsCont.New());
               },
               CamposObservacao<TObservacaoNFe>()});
  t.push_back({{"Z07"},
               [](const TLeituraRegistro& r) -> void* {
                 // Each Z07 line appends one observation for the tax authority.
                 return static_cast<TObservacaoNFe*>(D(r).InfAdic.obsFisco.New());
               },
               CamposObservacao<TObservacaoNFe>()});
  // Each Z10 line appends one referenced process.
  t.push_back({{"Z10"},
               [](const TLeituraRegistro& r) -> void* { return D(r).InfAdic.procRef.New(); },
               CamposProcRef()});
  // ZA fills the export group, ZB the purchase and ZC the sugar-cane group.
  t.push_back({{"ZA"}, [](const TLeituraRegistro& r) -> void* { return &D(r).exporta; },
               CamposExporta()});
  t.push_back({{"ZB"}, [](const TLeituraRegistro& r) -> void* { return &D(r).compra; },
               CamposCompra()});
  t.push_back({{"ZC"}, [](const TLeituraRegistro& r) -> void* { return &D(r).cana; },
               CamposCana()});
  // Each ZC04 line appends a day of delivery, and each ZC10 line a deduction.
  t.push_back({{"ZC04"}, [](const TLeituraRegistro& r) -> void* { return D(r).cana.fordia.New(); },
               CamposForDia()});
  t.push_back({{"ZC10"}, [](const TLeituraRegistro& r) -> void* { return D(r).cana.deduc.New(); },
               CamposDeduc()});
  // ZD01 and ZD07 both fill infRespTec.
  auto respTec = [](const TLeituraRegistro& r) -> void* { return &D(r).infRespTec; };
  t.push_back({{"ZD01"}, respTec, CamposRespTec()});
  t.push_back({{"ZD07"}, respTec, CamposCSRT()});
}

}  // namespace vizu::rtxt
