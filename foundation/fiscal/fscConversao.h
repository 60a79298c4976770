// Fiscal enumerations shared by every document family, with their text codes.
//
// One rule serves every code table. A table is an ordered list of rows, each
// pairing a text with an ordinal:
//  - value to text: the text of the LAST row holding the value; "" when none;
//  - text to value: the whole text compared with every row ignoring ASCII
//    case (nothing trimmed); the LAST matching row wins and ok is true; with
//    no match ok is false and the result is the FIRST row's value.
// A print table and its parse table are the same but for TfscCSTIcms.
//
// Every enumeration is stored in one byte. Ordinal 255 (OrdinalSemValor) is
// no declared value, but TfscDeterminacaoBaseIcmsST, TfscMotivoDesoneracaoICMS
// and TfscBandeiraCartao carry it in their tables to mean "not given": their
// fields may hold it and their conversions accept and return it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vizu {

inline constexpr std::uint8_t OrdinalSemValor = 255;

// ---- The mapping rule --------------------------------------------------------

struct TLinhaEnumerado {
  std::string_view Texto;
  std::uint8_t Ordinal;
};

std::string EnumeradoParaTexto(std::uint8_t valor, std::span<const TLinhaEnumerado> tabela);
std::uint8_t TextoParaEnumerado(bool& ok, std::string_view texto,
                                std::span<const TLinhaEnumerado> tabela);
// Direct index: the text of entry `valor`; "" when the table has no such entry.
std::string EnumeradoParaTextoPorPosicao(std::uint8_t valor,
                                         std::span<const std::string_view> textos);

// ---- Document, party and operation codes ------------------------------------------

enum TfscTipoAmbiente : std::uint8_t { taProducao, taHomologacao };
enum TfscTipoEmissao : std::uint8_t {
  teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
enum TfscProcessoEmissao : std::uint8_t {
  peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco
};
enum TfscTipoNFe : std::uint8_t { tnEntrada, tnSaida };
enum TfscTipoImpressao : std::uint8_t {
  tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica
};
enum TfscIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };
enum TfscDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };
enum TfscConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };
enum TfscPresencaComprador : std::uint8_t {
  pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
  pcPresencialForaEstabelecimento, pcOutros
};
enum TfscindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };
enum TfscCRT : std::uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal };
enum TfscIndicadorTotal : std::uint8_t { itSomaTotalNFe, itNaoSomaTotalNFe };
enum TfscECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
enum TfscIndicadorProcesso : std::uint8_t {
  ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipOutros
};

std::string TipoAmbienteParaTexto(TfscTipoAmbiente v);
TfscTipoAmbiente TextoParaTipoAmbiente(bool& ok, std::string_view s);
std::string TipoEmissaoParaTexto(TfscTipoEmissao v);
TfscTipoEmissao TextoParaTipoEmissao(bool& ok, std::string_view s);
std::string ProcessoEmissaoParaTexto(TfscProcessoEmissao v);
TfscProcessoEmissao TextoParaProcessoEmissao(bool& ok, std::string_view s);
std::string TipoNFeParaTexto(TfscTipoNFe v);
TfscTipoNFe TextoParaTipoNFe(bool& ok, std::string_view s);
std::string TipoImpressaoParaTexto(TfscTipoImpressao v);
TfscTipoImpressao TextoParaTipoImpressao(bool& ok, std::string_view s);
std::string IndicadorPagamentoParaTexto(TfscIndicadorPagamento v);
TfscIndicadorPagamento TextoParaIndicadorPagamento(bool& ok, std::string_view s);
std::string DestinoOperacaoParaTexto(TfscDestinoOperacao v);
TfscDestinoOperacao TextoParaDestinoOperacao(bool& ok, std::string_view s);
std::string ConsumidorFinalParaTexto(TfscConsumidorFinal v);
TfscConsumidorFinal TextoParaConsumidorFinal(bool& ok, std::string_view s);
std::string PresencaCompradorParaTexto(TfscPresencaComprador v);
TfscPresencaComprador TextoParaPresencaComprador(bool& ok, std::string_view s);
std::string IndIEDestParaTexto(TfscindIEDest v);
TfscindIEDest TextoParaIndIEDest(bool& ok, std::string_view s);
std::string CRTParaTexto(TfscCRT v);
TfscCRT TextoParaCRT(bool& ok, std::string_view s);
std::string IndicadorTotalParaTexto(TfscIndicadorTotal v);
TfscIndicadorTotal TextoParaIndicadorTotal(bool& ok, std::string_view s);
std::string ECFModRefParaTexto(TfscECFModRef v);
TfscECFModRef TextoParaECFModRef(bool& ok, std::string_view s);
std::string IndicadorProcessoParaTexto(TfscIndicadorProcesso v);
TfscIndicadorProcesso TextoParaIndicadorProcesso(bool& ok, std::string_view s);
// The DANFE text of a referenced process's origin; "" outside the five values.
std::string IndicadorProcessoParaDescricao(TfscIndicadorProcesso v);

// ---- Tax situation codes -------------------------------------------------------------

enum TfscOrigemMercadoria : std::uint8_t {
  oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
  oeReservadoParaUsoFuturo, oeVazio
};
enum TfscCSTIcms : std::uint8_t {
  cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81,
  cst90, cstPart10, cstPart90, cstRep41, cstVazio, cstICMSOutraUF, cstICMSSN, cstRep60, cst02,
  cst15, cst53, cst61
};
enum TfscCSOSNIcms : std::uint8_t {
  csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400,
  csosn500, csosn900
};
enum TfscDeterminacaoBaseIcms : std::uint8_t {
  dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
// May also hold OrdinalSemValor (no modality given).
enum TfscDeterminacaoBaseIcmsST : std::uint8_t {
  dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
  dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao
};
// May also hold OrdinalSemValor (no reason given).
enum TfscMotivoDesoneracaoICMS : std::uint8_t {
  mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
  mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
  mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
  mdiOlimpiadaRio2016, mdiSolicitadoFisco
};
enum TfscCstIpi : std::uint8_t {
  ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54,
  ipi55
};
enum TfscCstPis : std::uint8_t {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52,
  pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70,
  pis71, pis72, pis73, pis74, pis75, pis98, pis99
};
enum TfscCstCofins : std::uint8_t {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52,
  cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70,
  cof71, cof72, cof73, cof74, cof75, cof98, cof99
};
enum TIndSomaPISST : std::uint8_t { ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe };
enum TIndSomaCOFINSST : std::uint8_t { iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe };
enum TfscISSQNcSitTrib : std::uint8_t {
  ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
  ISSQNcSitTribISENTA
};
enum TfscindISS : std::uint8_t {
  iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
  iiExigSuspProcessoAdm
};
enum TfscindIncentivo : std::uint8_t { iiSim, iiNao };
enum TfscRegTribISSQN : std::uint8_t {
  RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa,
  RTISSMEI, RTISSMEEPP, RTISSNenhum
};
// No text code.
enum TfscindISSRet : std::uint8_t { iirSim, iirNao };

std::string OrigemMercadoriaParaTexto(TfscOrigemMercadoria v);
TfscOrigemMercadoria TextoParaOrigemMercadoria(bool& ok, std::string_view s);
// Prints the plain two-digit code the XML carries; parsing reads the five
// special situations only from their own texts ("91", "10part", "90part",
// "41rep", "60rep"), so printing and parsing those does not round-trip.
std::string CSTIcmsParaTexto(TfscCSTIcms v);
TfscCSTIcms TextoParaCSTIcms(bool& ok, std::string_view s);
std::string CSOSNIcmsParaTexto(TfscCSOSNIcms v);
TfscCSOSNIcms TextoParaCSOSNIcms(bool& ok, std::string_view s);
std::string DeterminacaoBaseIcmsParaTexto(TfscDeterminacaoBaseIcms v);
TfscDeterminacaoBaseIcms TextoParaDeterminacaoBaseIcms(bool& ok, std::string_view s);
std::string DeterminacaoBaseIcmsSTParaTexto(TfscDeterminacaoBaseIcmsST v);
TfscDeterminacaoBaseIcmsST TextoParaDeterminacaoBaseIcmsST(bool& ok, std::string_view s);
std::string MotivoDesoneracaoICMSParaTexto(TfscMotivoDesoneracaoICMS v);
TfscMotivoDesoneracaoICMS TextoParaMotivoDesoneracaoICMS(bool& ok, std::string_view s);
std::string CstIpiParaTexto(TfscCstIpi v);
TfscCstIpi TextoParaCstIpi(bool& ok, std::string_view s);
std::string CstPisParaTexto(TfscCstPis v);
TfscCstPis TextoParaCstPis(bool& ok, std::string_view s);
std::string CstCofinsParaTexto(TfscCstCofins v);
TfscCstCofins TextoParaCstCofins(bool& ok, std::string_view s);
std::string IndSomaPISSTParaTexto(TIndSomaPISST v);
TIndSomaPISST TextoParaIndSomaPISST(bool& ok, std::string_view s);
std::string IndSomaCOFINSSTParaTexto(TIndSomaCOFINSST v);
TIndSomaCOFINSST TextoParaIndSomaCOFINSST(bool& ok, std::string_view s);
std::string ISSQNcSitTribParaTexto(TfscISSQNcSitTrib v);
TfscISSQNcSitTrib TextoParaISSQNcSitTrib(bool& ok, std::string_view s);
std::string IndISSParaTexto(TfscindISS v);
TfscindISS TextoParaIndISS(bool& ok, std::string_view s);
std::string IndIncentivoParaTexto(TfscindIncentivo v);
TfscindIncentivo TextoParaIndIncentivo(bool& ok, std::string_view s);
std::string RegTribISSQNParaTexto(TfscRegTribISSQN v);
TfscRegTribISSQN TextoParaRegTribISSQN(bool& ok, std::string_view s);

// Id of the ICMS XML group a situation selects ("02", "10a"...); "" for the
// situations that have none (cst45, cstICMSSN, cstICMSOutraUF, cstVazio).
std::string CSTIcmsParaIdGrupo(TfscCSTIcms v);
// Suffix of the ICMSSN group name ("101", "102"...) and its id ("10c"...).
std::string CSOSNIcmsParaNomeGrupo(TfscCSOSNIcms v);
std::string CSOSNIcmsParaIdGrupo(TfscCSOSNIcms v);

// ---- Transport, payment and card codes ------------------------------------------------

enum TfscTipoViaTransp : std::uint8_t {
  tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
  tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
enum TfscTipoIntermedio : std::uint8_t { tiContaPropria, tiContaOrdem, tiEncomenda };
enum TfscFormaPagamento : std::uint8_t {
  fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
  fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
  fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
  fpSemPagamento, fpRegimeEspecial, fpOutro
};
// May also hold OrdinalSemValor (no brand given); a new payment starts so.
enum TfscBandeiraCartao : std::uint8_t {
  bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
  bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard,
  bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard,
  bcVerocheque, bcVR, bcTicket, bcOutros
};
enum TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };

std::string TipoViaTranspParaTexto(TfscTipoViaTransp v);
TfscTipoViaTransp TextoParaTipoViaTransp(bool& ok, std::string_view s);
std::string TipoIntermedioParaTexto(TfscTipoIntermedio v);
TfscTipoIntermedio TextoParaTipoIntermedio(bool& ok, std::string_view s);
std::string FormaPagamentoParaTexto(TfscFormaPagamento v);
TfscFormaPagamento TextoParaFormaPagamento(bool& ok, std::string_view s);
std::string BandeiraCartaoParaTexto(TfscBandeiraCartao v);
TfscBandeiraCartao TextoParaBandeiraCartao(bool& ok, std::string_view s);
std::string TpIntegraParaTexto(TtpIntegra v);
TtpIntegra TextoParaTpIntegra(bool& ok, std::string_view s);

// DANFE text of a payment form; for fpOutro a non-empty xPag is used as is.
std::string FormaPagamentoParaDescricao(TfscFormaPagamento v, std::string_view xPag);
// DANFE text of a card brand; "" for OrdinalSemValor and undeclared values.
std::string BandeiraCartaoParaDescricao(TfscBandeiraCartao v);

// ---- Distribution, event-author and option enumerations -----------------------------

enum TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
enum TpcteModal : std::uint8_t {
  mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal
};
enum TfscTipoAutor : std::uint8_t {
  taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros
};
enum TfscIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };

TSituacaoDFe TextoParaSituacaoDFe(bool& ok, std::string_view s);
TpcteModal TextoParaModal(bool& ok, std::string_view s);
std::string TipoAutorParaTexto(TfscTipoAutor v);
TfscTipoAutor TextoParaTipoAutor(bool& ok, std::string_view s);
std::string IndOperacaoParaTexto(TfscIndOperacao v);
TfscIndOperacao TextoParaIndOperacao(bool& ok, std::string_view s);

// Switches without a text code; their users give them meaning.
enum TfscTipoCampo : std::uint8_t {
  tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10,
  tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr, tcInt64,
  tcDe1, tcDatBol
};
enum TfscFormatoGravacao : std::uint8_t { fgXML, fgTXT };
enum TfscTagAssinatura : std::uint8_t {
  taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada
};
enum TForcarGeracaoTag : std::uint8_t {
  fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre
};
enum TDetFormato : std::uint8_t { tdetInteger, tdetMascara };
enum TPosRecibo : std::uint8_t { prCabecalho, prRodape, prEsquerda };
enum TPosReciboLayout : std::uint8_t { prlPadrao, prlBarra };
enum TfscImprimeDescAcrescItem : std::uint8_t { idaiSempre, idaiNunca, idaiComValor };
enum TImprimirUnidQtdeValor : std::uint8_t { iuComercial, iuTributavel, iuComercialETributavel };
enum TfscPercentualTributos : std::uint8_t { ptValorProdutos, ptValorNF, ptPersonalizado };

// ---- States ------------------------------------------------------------------------------

// IBGE code of one of the 27 state abbreviations (exact case); -1 otherwise.
int SiglaUFParaCodigoUF(std::string_view UF);
// Abbreviation of an IBGE state code; "" when no state has it.
std::string CodigoUFParaSiglaUF(int codigo);

// ---- Event types and the registry of event-code parsers -------------------------------

enum TfscTpEvento : std::uint8_t {
  teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
  teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
  teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe,
  teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado,
  teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1,
  teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2,
  teRegistroPassagemNFe, teConfInternalizacao, teCTeAutorizado, teMDFeAutorizado,
  tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque, teMDFeCancelado2,
  teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte,
  teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
  teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC,
  teLiberacaoPrazoCanc, teAutorizadoRedespacho, teautorizadoRedespIntermed,
  teAutorizadoSubcontratacao, teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona,
  teComprEntrega, teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao,
  teAutorizadoAjuste, teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem,
  teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe,
  teComprEntregaCTe, teCancComprEntregaCTe, teConfirmaServMDFe, teAlteracaoPagtoServMDFe,
  teCancPrestDesacordo, teInsucessoEntregaCTe, teCancInsucessoEntregaCTe
};
inline constexpr int QuantidadeTpEvento = 74;

// Six-character event code (several types share one); "" for an ordinal
// outside the enumeration.
std::string TpEventoParaCodigo(TfscTpEvento v);
// Short name used in folder names; "" for the nine types without one.
std::string TpEventoParaNome(TfscTpEvento v);

using TStrToTpEvento = TfscTpEvento (*)(bool& ok, std::string_view s);
struct TStrToTpEventoDFe {
  TStrToTpEvento StrToTpEventoMethod = nullptr;
  std::string NomeDFe;  // upper-cased family name, e.g. "NFE"
};

// Registers a family's event-code parser; a family already registered (in
// any letter case) keeps its first parser. Called during start-up only.
void RegistrarConversorTpEvento(TStrToTpEvento conversor, std::string_view nomeDFe);
// Parses an event code with the parser registered for the family (any case).
// An unknown family gives teNaoMapeado and leaves ok as the caller set it.
TfscTpEvento TextoParaTpEventoPorDFe(bool& ok, std::string_view s, std::string_view nomeDFe);

namespace detalhe {
// Empties the registry (program end).
void LiberarConversoresTpEvento();
}  // namespace detalhe

// ---- Schemas of documents delivered by the distribution service --------------------

enum TSchemaDFe : std::uint8_t {
  schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
  schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe,
  schprocEventoBPe, schprocGTVe
};

// The schema named by a schema attribute or file name such as
// "resNFe_v1.01.xsd". Raises std::runtime_error
// "\"<name>\" não é um valor TSchemaDFe válido." when it names none.
TSchemaDFe TextoParaSchemaDFe(std::string_view s);

}  // namespace vizu
