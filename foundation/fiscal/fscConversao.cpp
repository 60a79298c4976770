/*
 * Converts fiscal enumerations to and from their text codes through constexpr tables of
 * TLinhaEnumerado rows, one or more per enumeration. The VIZU_CONVERSOES macro stamps out a
 * printer and a reader that share one table through detalhe::ImprimirPorTabela and
 * detalhe::LerPorTabela. Hand-written functions cover enumerations whose reading and printing use
 * different tables, that print labels instead of codes, or that have only one direction.
 * EnumeradoParaTexto, TextoParaEnumerado and EnumeradoParaTextoPorPosicao walk a span of rows or
 * texts. Several tables repeat an ordinal or a text, so which matching row is used decides the
 * result.
 */
#include "foundation/fiscal/fscConversao.h"

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscConversaoTabela.h"

namespace vizu {

// ---- The mapping rule --------------------------------------------------------

// Both walkers visit the whole table on purpose: the last matching row wins.
std::string EnumeradoParaTexto(std::uint8_t valor, std::span<const TLinhaEnumerado> tabela) {
  // r stays empty when no row carries the ordinal, so an unknown value prints as "". With kCRT,
  // crtRegimeNormal matches "" and then "3", and prints "3".
  std::string_view r;
  for (const auto& linha : tabela)
    if (linha.Ordinal == valor) r = linha.Texto;
  return std::string(r);
}

std::uint8_t TextoParaEnumerado(bool& ok, std::string_view texto,
                                std::span<const TLinhaEnumerado> tabela) {
  ok = false;
  // Before any match, the result is the first row's ordinal, or 0 for an empty table, so a failed
  // read still returns a value of the enumeration with ok false.
  std::uint8_t r = tabela.empty() ? 0 : tabela.front().Ordinal;
  for (const auto& linha : tabela) {
    // Each matching row overwrites r, so among rows sharing a text the last one's ordinal is
    // returned. Walking kCSTIcmsImpressao, "90" would give cstPart90 rather than cst90.
    if (IgualSemCaixa(linha.Texto, texto)) {
      r = linha.Ordinal;
      ok = true;
    }
  }
  return r;
}

std::string EnumeradoParaTextoPorPosicao(std::uint8_t valor,
                                         std::span<const std::string_view> textos) {
  // The ordinal indexes a plain list of texts; an ordinal at or past its end yields "" instead of
  // reading out of range.
  if (valor >= textos.size()) return {};
  return std::string(textos[valor]);
}

// Expands to NomeParaTexto and TextoParaNome for the enumeration Tipo, both over the same table,
// with ok passed through to LerPorTabela. It is undefined at the end of the file so it stays local
// to these definitions.
#define VIZU_CONVERSOES(Tipo, Nome, Tabela)                                  \
  std::string Nome##ParaTexto(Tipo v) {                                      \
    return detalhe::ImprimirPorTabela(v, Tabela);                            \
  }                                                                          \
  Tipo TextoPara##Nome(bool& ok, std::string_view s) {                       \
    return detalhe::LerPorTabela<Tipo>(ok, s, Tabela);                       \
  }

namespace {

// ---- Document, party and operation codes ------------------------------------------

constexpr TLinhaEnumerado kTipoAmbiente[] = {{"1", taProducao}, {"2", taHomologacao}};
constexpr TLinhaEnumerado kTipoEmissao[] = {
    {"1", teNormal}, {"2", teContingencia}, {"3", teSCAN},  {"4", teDPEC},    {"5", teFSDA},
    {"6", teSVCAN},  {"7", teSVCRS},        {"8", teSVCSP}, {"9", teOffLine}};
constexpr TLinhaEnumerado kProcessoEmissao[] = {{"0", peAplicativoContribuinte},
                                                {"1", peAvulsaFisco},
                                                {"2", peAvulsaContribuinte},
                                                {"3", peContribuinteAplicativoFisco}};
constexpr TLinhaEnumerado kTipoNFe[] = {{"0", tnEntrada}, {"1", tnSaida}};
constexpr TLinhaEnumerado kTipoImpressao[] = {{"0", tiSemGeracao},   {"1", tiRetrato},
                                              {"2", tiPaisagem},     {"3", tiSimplificado},
                                              {"4", tiNFCe},         {"5", tiMsgEletronica}};
// ipNenhum is paired with the empty text, the only row here without a digit code.
constexpr TLinhaEnumerado kIndicadorPagamento[] = {
    {"0", ipVista}, {"1", ipPrazo}, {"2", ipOutras}, {"", ipNenhum}};
constexpr TLinhaEnumerado kDestinoOperacao[] = {
    {"1", doInterna}, {"2", doInterestadual}, {"3", doExterior}};
constexpr TLinhaEnumerado kConsumidorFinal[] = {{"0", cfNao}, {"1", cfConsumidorFinal}};
// Codes skip from 5 to 9, so 6 to 8 have no row.
constexpr TLinhaEnumerado kPresencaComprador[] = {
    {"0", pcNao},           {"1", pcPresencial},       {"2", pcInternet},
    {"3", pcTeleatendimento}, {"4", pcEntregaDomicilio}, {"5", pcPresencialForaEstabelecimento},
    {"9", pcOutros}};
// Only codes 1, 2 and 9 have rows.
constexpr TLinhaEnumerado kIndIEDest[] = {
    {"1", inContribuinte}, {"2", inIsento}, {"9", inNaoContribuinte}};
// crtRegimeNormal has two rows: "" reads as it, and it prints "3".
constexpr TLinhaEnumerado kCRT[] = {{"", crtRegimeNormal},
                                    {"1", crtSimplesNacional},
                                    {"2", crtSimplesExcessoReceita},
                                    {"3", crtRegimeNormal}};
// The codes run against the ordinals.
constexpr TLinhaEnumerado kIndicadorTotal[] = {{"0", itNaoSomaTotalNFe}, {"1", itSomaTotalNFe}};
// Codes are digit-letter pairs, plus the empty text for ECFModRefVazio.
constexpr TLinhaEnumerado kECFModRef[] = {
    {"", ECFModRefVazio}, {"2B", ECFModRef2B}, {"2C", ECFModRef2C}, {"2D", ECFModRef2D}};
// Code 9 follows 3 directly. kIndicadorProcessoDescricao holds the same five ordinals with labels.
constexpr TLinhaEnumerado kIndicadorProcesso[] = {{"0", ipSEFAZ},
                                                  {"1", ipJusticaFederal},
                                                  {"2", ipJusticaEstadual},
                                                  {"3", ipSecexRFB},
                                                  {"9", ipOutros}};
// Labels for the same ordinals as kIndicadorProcesso. This table is file-local and used only by
// IndicadorProcessoParaDescricao, so these texts are printed but never read back.
constexpr TLinhaEnumerado kIndicadorProcessoDescricao[] = {{"SEFAZ", ipSEFAZ},
                                                           {"JUSTIÇA FEDERAL", ipJusticaFederal},
                                                           {"JUSTIÇA ESTADUAL", ipJusticaEstadual},
                                                           {"SECEX / RFB", ipSecexRFB},
                                                           {"OUTROS", ipOutros}};

// ---- Tax situation codes -------------------------------------------------------------

constexpr TLinhaEnumerado kOrigemMercadoria[] = {
    {"0", oeNacional},
    {"1", oeEstrangeiraImportacaoDireta},
    {"2", oeEstrangeiraAdquiridaBrasil},
    {"3", oeNacionalConteudoImportacaoSuperior40},
    {"4", oeNacionalProcessosBasicos},
    {"5", oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", oeNacionalConteudoImportacaoSuperior70},
    {"9", oeReservadoParaUsoFuturo},
    {"", oeVazio}};

// The two ICMS tables have the same rows in the same order; five rows differ
// in text: the XML carries the plain code, the interchange formats name the
// special situation.
constexpr TLinhaEnumerado kCSTIcmsImpressao[] = {
    {"", cstVazio},        {"00", cst00},     {"10", cst10},     {"20", cst20},
    {"30", cst30},         {"40", cst40},     {"41", cst41},     {"45", cst45},
    {"50", cst50},         {"51", cst51},     {"60", cst60},     {"70", cst70},
    {"80", cst80},         {"81", cst81},     {"90", cst90},     {"90", cstICMSOutraUF},
    {"SN", cstICMSSN},     {"10", cstPart10}, {"90", cstPart90}, {"41", cstRep41},
    {"60", cstRep60},      {"02", cst02},     {"15", cst15},     {"53", cst53},
    {"61", cst61}};
// Reading counterpart of kCSTIcmsImpressao. Every text here is unique, so each code reads back to
// exactly one ordinal. "91" and suffixed codes such as "10part" and "41rep" tell apart situations
// that the printing table shows under a shared code.
constexpr TLinhaEnumerado kCSTIcmsLeitura[] = {
    {"", cstVazio},        {"00", cst00},         {"10", cst10},         {"20", cst20},
    {"30", cst30},         {"40", cst40},         {"41", cst41},         {"45", cst45},
    {"50", cst50},         {"51", cst51},         {"60", cst60},         {"70", cst70},
    {"80", cst80},         {"81", cst81},         {"90", cst90},         {"91", cstICMSOutraUF},
    {"SN", cstICMSSN},     {"10part", cstPart10}, {"90part", cstPart90}, {"41rep", cstRep41},
    {"60rep", cstRep60},   {"02", cst02},         {"15", cst15},         {"53", cst53},
    {"61", cst61}};
// Used for printing only. Several situations share one group id; for example, cst40, cst41 and
// cst50 all give "06". cstVazio, cst45, cstICMSOutraUF and cstICMSSN have no row.
constexpr TLinhaEnumerado kCSTIcmsIdGrupo[] = {
    {"02", cst00},     {"03", cst10},     {"04", cst20},    {"05", cst30},
    {"06", cst40},     {"06", cst41},     {"06", cst50},    {"07", cst51},
    {"08", cst60},     {"09", cst70},     {"10", cst80},    {"11", cst81},
    {"12", cst90},     {"10a", cstPart10}, {"10a", cstPart90}, {"10b", cstRep41},
    {"10b", cstRep60}, {"13", cst02},     {"14", cst15},    {"15", cst53},
    {"16", cst61}};

// The empty text pairs with csosnVazio; the other ten rows carry the three-digit codes, each once.
constexpr TLinhaEnumerado kCSOSNIcms[] = {
    {"", csosnVazio},    {"101", csosn101}, {"102", csosn102}, {"103", csosn103},
    {"201", csosn201},   {"202", csosn202}, {"203", csosn203}, {"300", csosn300},
    {"400", csosn400},   {"500", csosn500}, {"900", csosn900}};
// Each CSOSN gives the code of the group that carries it. csosn103, csosn300 and csosn400 share
// the group of 102, and csosn203 shares that of 202; csosnVazio has no row.
constexpr TLinhaEnumerado kCSOSNIcmsNomeGrupo[] = {
    {"101", csosn101}, {"102", csosn102}, {"102", csosn103}, {"201", csosn201},
    {"202", csosn202}, {"202", csosn203}, {"102", csosn300}, {"102", csosn400},
    {"500", csosn500}, {"900", csosn900}};
// Same grouping as kCSOSNIcmsNomeGrupo, written as group ids: "10d" for the 102 group and "10f"
// for the 202 group.
constexpr TLinhaEnumerado kCSOSNIcmsIdGrupo[] = {
    {"10c", csosn101}, {"10d", csosn102}, {"10d", csosn103}, {"10e", csosn201},
    {"10f", csosn202}, {"10f", csosn203}, {"10d", csosn300}, {"10d", csosn400},
    {"10g", csosn500}, {"10h", csosn900}};

// The empty text pairs with dbiNenhum, placed last.
constexpr TLinhaEnumerado kDeterminacaoBaseIcms[] = {{"0", dbiMargemValorAgregado},
                                                     {"1", dbiPauta},
                                                     {"2", dbiPrecoTabelado},
                                                     {"3", dbiValorOperacao},
                                                     {"", dbiNenhum}};
// The final row pairs the empty text with OrdinalSemValor instead of a member of this enumeration;
// kMotivoDesoneracaoICMS and kBandeiraCartao also use it.
constexpr TLinhaEnumerado kDeterminacaoBaseIcmsST[] = {
    {"0", dbisPrecoTabelado},       {"1", dbisListaNegativa}, {"2", dbisListaPositiva},
    {"3", dbisListaNeutra},         {"4", dbisMargemValorAgregado}, {"5", dbisPauta},
    {"6", dbisValordaOperacao},     {"", OrdinalSemValor}};
// Codes are not contiguous: after 12 come 16 and 90, so texts 13 to 15 and 17 to 89 have no row.
constexpr TLinhaEnumerado kMotivoDesoneracaoICMS[] = {
    {"1", mdiTaxi},
    {"2", mdiDeficienteFisico},
    {"3", mdiProdutorAgropecuario},
    {"4", mdiFrotistaLocadora},
    {"5", mdiDiplomaticoConsular},
    {"6", mdiAmazoniaLivreComercio},
    {"7", mdiSuframa},
    {"8", mdiVendaOrgaosPublicos},
    {"9", mdiOutros},
    {"10", mdiDeficienteCondutor},
    {"11", mdiDeficienteNaoCondutor},
    {"12", mdiOrgaoFomento},
    {"16", mdiOlimpiadaRio2016},
    {"90", mdiSolicitadoFisco},
    {"", OrdinalSemValor}};
// Row order differs from code order, with 00, 49, 50 and 99 first. Every code and ordinal appears
// once, so the order changes no result.
constexpr TLinhaEnumerado kCstIpi[] = {
    {"00", ipi00}, {"49", ipi49}, {"50", ipi50}, {"99", ipi99}, {"01", ipi01},
    {"02", ipi02}, {"03", ipi03}, {"04", ipi04}, {"05", ipi05}, {"51", ipi51},
    {"52", ipi52}, {"53", ipi53}, {"54", ipi54}, {"55", ipi55}};
// Holds the same 33 codes as kCstCofins, row for row, each mapped to this enumeration's own
// ordinal.
constexpr TLinhaEnumerado kCstPis[] = {
    {"01", pis01}, {"02", pis02}, {"03", pis03}, {"04", pis04}, {"05", pis05}, {"06", pis06},
    {"07", pis07}, {"08", pis08}, {"09", pis09}, {"49", pis49}, {"50", pis50}, {"51", pis51},
    {"52", pis52}, {"53", pis53}, {"54", pis54}, {"55", pis55}, {"56", pis56}, {"60", pis60},
    {"61", pis61}, {"62", pis62}, {"63", pis63}, {"64", pis64}, {"65", pis65}, {"66", pis66},
    {"67", pis67}, {"70", pis70}, {"71", pis71}, {"72", pis72}, {"73", pis73}, {"74", pis74},
    {"75", pis75}, {"98", pis98}, {"99", pis99}};
// Codes jump from 09 to 49, 56 to 60, 67 to 70 and 75 to 98; a code in a gap has no row.
constexpr TLinhaEnumerado kCstCofins[] = {
    {"01", cof01}, {"02", cof02}, {"03", cof03}, {"04", cof04}, {"05", cof05}, {"06", cof06},
    {"07", cof07}, {"08", cof08}, {"09", cof09}, {"49", cof49}, {"50", cof50}, {"51", cof51},
    {"52", cof52}, {"53", cof53}, {"54", cof54}, {"55", cof55}, {"56", cof56}, {"60", cof60},
    {"61", cof61}, {"62", cof62}, {"63", cof63}, {"64", cof64}, {"65", cof65}, {"66", cof66},
    {"67", cof67}, {"70", cof70}, {"71", cof71}, {"72", cof72}, {"73", cof73}, {"74", cof74},
    {"75", cof75}, {"98", cof98}, {"99", cof99}};
// The empty text pairs with ispNenhum ahead of "0" and "1"; kIndSomaCOFINSST has the same shape.
constexpr TLinhaEnumerado kIndSomaPISST[] = {
    {"", ispNenhum}, {"0", ispPISSTNaoCompoe}, {"1", ispPISSTCompoe}};
constexpr TLinhaEnumerado kIndSomaCOFINSST[] = {
    {"", iscNenhum}, {"0", iscCOFINSSTNaoCompoe}, {"1", iscCOFINSSTCompoe}};
// Single-letter codes, plus the empty text for ISSQNcSitTribVazio.
constexpr TLinhaEnumerado kISSQNcSitTrib[] = {{"", ISSQNcSitTribVazio},
                                              {"N", ISSQNcSitTribNORMAL},
                                              {"R", ISSQNcSitTribRETIDA},
                                              {"S", ISSQNcSitTribSUBSTITUTA},
                                              {"I", ISSQNcSitTribISENTA}};
// Codes 1 to 7 map one per ordinal, with no empty row.
constexpr TLinhaEnumerado kIndISS[] = {
    {"1", iiExigivel},  {"2", iiNaoIncidencia},           {"3", iiIsencao},
    {"4", iiExportacao}, {"5", iiImunidade}, {"6", iiExigSuspDecisaoJudicial},
    {"7", iiExigSuspProcessoAdm}};
// Only "1" and "2" have rows; there is no row for an empty text.
constexpr TLinhaEnumerado kIndIncentivo[] = {{"1", iiSim}, {"2", iiNao}};
// The codes run one above the ordinals; RTISSNenhum is "0" and comes first.
constexpr TLinhaEnumerado kRegTribISSQN[] = {
    {"0", RTISSNenhum},     {"1", RTISSMicroempresaMunicipal}, {"2", RTISSEstimativa},
    {"3", RTISSSociedadeProfissionais}, {"4", RTISSCooperativa}, {"5", RTISSMEI},
    {"6", RTISSMEEPP}};

// ---- Transport, payment and card codes ------------------------------------------------

constexpr TLinhaEnumerado kTipoViaTransp[] = {
    {"1", tvMaritima},       {"2", tvFluvial},   {"3", tvLacustre},  {"4", tvAerea},
    {"5", tvPostal},         {"6", tvFerroviaria}, {"7", tvRodoviaria}, {"8", tvConduto},
    {"9", tvMeiosProprios},  {"10", tvEntradaSaidaFicta}, {"11", tvCourier},
    {"12", tvEmMaos},        {"13", tvPorReboque}};
// Only codes 1 to 3 have rows, with no empty row.
constexpr TLinhaEnumerado kTipoIntermedio[] = {
    {"1", tiContaPropria}, {"2", tiContaOrdem}, {"3", tiEncomenda}};
// Two-digit codes with gaps: nothing lies between 05 and 10, between 19 and 90, or between 90 and
// 98.
constexpr TLinhaEnumerado kFormaPagamento[] = {
    {"01", fpDinheiro},        {"02", fpCheque},           {"03", fpCartaoCredito},
    {"04", fpCartaoDebito},    {"05", fpCreditoLoja},      {"10", fpValeAlimentacao},
    {"11", fpValeRefeicao},    {"12", fpValePresente},     {"13", fpValeCombustivel},
    {"14", fpDuplicataMercantil}, {"15", fpBoletoBancario}, {"16", fpDepositoBancario},
    {"17", fpPagamentoInstantaneo}, {"18", fpTransfBancario}, {"19", fpProgramaFidelidade},
    {"90", fpSemPagamento},    {"98", fpRegimeEspecial},   {"99", fpOutro}};
// One label for each of the 18 values in kFormaPagamento. Only FormaPagamentoParaDescricao reads
// it, so these texts are never parsed.
constexpr TLinhaEnumerado kFormaPagamentoDescricao[] = {
    {"Dinheiro", fpDinheiro},
    {"Cheque", fpCheque},
    {"Cartão de Crédito", fpCartaoCredito},
    {"Cartão de Débito", fpCartaoDebito},
    {"Crédito Loja", fpCreditoLoja},
    {"Vale Alimentação", fpValeAlimentacao},
    {"Vale Refeição", fpValeRefeicao},
    {"Vale Presente", fpValePresente},
    {"Vale Combustível", fpValeCombustivel},
    {"Duplicata Mercantil", fpDuplicataMercantil},
    {"Boleto Bancário", fpBoletoBancario},
    {"Deposito Bancário", fpDepositoBancario},
    {"Pagamento Instantâneo (PIX)", fpPagamentoInstantaneo},
    {"Transferência Bancária", fpTransfBancario},
    {"Programa Fidelidade", fpProgramaFidelidade},
    {"Sem Pagamento", fpSemPagamento},
    {"Regime Especial NFF", fpRegimeEspecial},
    {"Outro", fpOutro}};
// Codes run 01 to 27 and then 99. The closing row pairs the empty text with OrdinalSemValor, which
// kBandeiraCartaoDescricao does not carry.
constexpr TLinhaEnumerado kBandeiraCartao[] = {
    {"01", bcVisa},        {"02", bcMasterCard}, {"03", bcAmericanExpress}, {"04", bcSorocred},
    {"05", bcDinersClub},  {"06", bcElo},        {"07", bcHipercard},       {"08", bcAura},
    {"09", bcCabal},       {"10", bcAlelo},      {"11", bcBanesCard},       {"12", bcCalCard},
    {"13", bcCredz},       {"14", bcDiscover},   {"15", bcGoodCard},        {"16", bcGreenCard},
    {"17", bcHiper},       {"18", bcJcB},        {"19", bcMais},            {"20", bcMaxVan},
    {"21", bcPolicard},    {"22", bcRedeCompras}, {"23", bcSodexo},         {"24", bcValeCard},
    {"25", bcVerocheque},  {"26", bcVR},         {"27", bcTicket},          {"99", bcOutros},
    {"", OrdinalSemValor}};
// One label per card value, without the OrdinalSemValor row; only BandeiraCartaoParaDescricao
// prints from it.
constexpr TLinhaEnumerado kBandeiraCartaoDescricao[] = {
    {"Visa", bcVisa},           {"MasterCard", bcMasterCard}, {"AmericanExpress", bcAmericanExpress},
    {"Sorocred", bcSorocred},   {"Diners Club", bcDinersClub}, {"Elo", bcElo},
    {"Hipercard", bcHipercard}, {"Aura", bcAura},             {"Cabal", bcCabal},
    {"Alelo", bcAlelo},         {"BanesCard", bcBanesCard},   {"CalCard", bcCalCard},
    {"Credz", bcCredz},         {"Discover", bcDiscover},     {"GoodCard", bcGoodCard},
    {"GreenCard", bcGreenCard}, {"Hiper", bcHiper},           {"JcB", bcJcB},
    {"Mais", bcMais},           {"MaxVan", bcMaxVan},         {"Policard", bcPolicard},
    {"RedeCompras", bcRedeCompras}, {"Sodexo", bcSodexo},     {"ValeCard", bcValeCard},
    {"Verocheque", bcVerocheque}, {"VR", bcVR},               {"Ticket", bcTicket},
    {"Outros", bcOutros}};
// The empty text pairs with tiNaoInformado.
constexpr TLinhaEnumerado kTpIntegra[] = {
    {"", tiNaoInformado}, {"1", tiPagIntegrado}, {"2", tiPagNaoIntegrado}};

// ---- Distribution, event-author and option enumerations -----------------------------

constexpr TLinhaEnumerado kSituacaoDFe[] = {
    {"1", snAutorizado}, {"2", snDenegado}, {"3", snCancelado}, {"4", snEncerrado}};
// Only TextoParaModal uses this table, so TpcteModal gets a reader here but no printer.
constexpr TLinhaEnumerado kModal[] = {{"01", mdRodoviario},  {"02", mdAereo},
                                      {"03", mdAquaviario},  {"04", mdFerroviario},
                                      {"05", mdDutoviario},  {"06", mdMultimodal}};
// Codes 4, 7 and 8 have no row.
constexpr TLinhaEnumerado kTipoAutor[] = {{"1", taEmpresaEmitente}, {"2", taEmpresaDestinataria},
                                          {"3", taEmpresa},         {"5", taFisco},
                                          {"6", taRFB},             {"9", taOutros}};
constexpr TLinhaEnumerado kIndOperacao[] = {
    {"1", ioConsultaCSC}, {"2", ioNovoCSC}, {"3", ioRevogaCSC}};

}  // namespace

// Each line defines a printer and a reader from the table named last, such as
// TipoAmbienteParaTexto and TextoParaTipoAmbiente.
VIZU_CONVERSOES(TfscTipoAmbiente, TipoAmbiente, kTipoAmbiente)
VIZU_CONVERSOES(TfscTipoEmissao, TipoEmissao, kTipoEmissao)
VIZU_CONVERSOES(TfscProcessoEmissao, ProcessoEmissao, kProcessoEmissao)
VIZU_CONVERSOES(TfscTipoNFe, TipoNFe, kTipoNFe)
VIZU_CONVERSOES(TfscTipoImpressao, TipoImpressao, kTipoImpressao)
VIZU_CONVERSOES(TfscIndicadorPagamento, IndicadorPagamento, kIndicadorPagamento)
VIZU_CONVERSOES(TfscDestinoOperacao, DestinoOperacao, kDestinoOperacao)
VIZU_CONVERSOES(TfscConsumidorFinal, ConsumidorFinal, kConsumidorFinal)
VIZU_CONVERSOES(TfscPresencaComprador, PresencaComprador, kPresencaComprador)
VIZU_CONVERSOES(TfscindIEDest, IndIEDest, kIndIEDest)
VIZU_CONVERSOES(TfscCRT, CRT, kCRT)
VIZU_CONVERSOES(TfscIndicadorTotal, IndicadorTotal, kIndicadorTotal)
VIZU_CONVERSOES(TfscECFModRef, ECFModRef, kECFModRef)
VIZU_CONVERSOES(TfscIndicadorProcesso, IndicadorProcesso, kIndicadorProcesso)

std::string IndicadorProcessoParaDescricao(TfscIndicadorProcesso v) {
  // Prints the label from kIndicadorProcessoDescricao, while TextoParaIndicadorProcesso still
  // reads only the digit codes.
  return detalhe::ImprimirPorTabela(v, kIndicadorProcessoDescricao);
}

VIZU_CONVERSOES(TfscOrigemMercadoria, OrigemMercadoria, kOrigemMercadoria)

std::string CSTIcmsParaTexto(TfscCSTIcms v) {
  // Printing and reading use different tables, so a value may not survive a round trip: cstPart90
  // prints "90", and "90" reads back as cst90 from kCSTIcmsLeitura.
  return detalhe::ImprimirPorTabela(v, kCSTIcmsImpressao);
}
TfscCSTIcms TextoParaCSTIcms(bool& ok, std::string_view s) {
  // In kCSTIcmsLeitura each text appears once, so "91" maps only to cstICMSOutraUF and "10part"
  // only to cstPart10.
  return detalhe::LerPorTabela<TfscCSTIcms>(ok, s, kCSTIcmsLeitura);
}
std::string CSTIcmsParaIdGrupo(TfscCSTIcms v) {
  // Group ids have no reverse reader, since one id stands for several situations.
  return detalhe::ImprimirPorTabela(v, kCSTIcmsIdGrupo);
}

VIZU_CONVERSOES(TfscCSOSNIcms, CSOSNIcms, kCSOSNIcms)

std::string CSOSNIcmsParaNomeGrupo(TfscCSOSNIcms v) {
  // Gives the code of the group that carries this value; for example, csosn300 prints "102".
  return detalhe::ImprimirPorTabela(v, kCSOSNIcmsNomeGrupo);
}
std::string CSOSNIcmsParaIdGrupo(TfscCSOSNIcms v) {
  // For example, csosn203 prints "10f", the same as csosn202.
  return detalhe::ImprimirPorTabela(v, kCSOSNIcmsIdGrupo);
}

VIZU_CONVERSOES(TfscDeterminacaoBaseIcms, DeterminacaoBaseIcms, kDeterminacaoBaseIcms)
VIZU_CONVERSOES(TfscDeterminacaoBaseIcmsST, DeterminacaoBaseIcmsST, kDeterminacaoBaseIcmsST)
VIZU_CONVERSOES(TfscMotivoDesoneracaoICMS, MotivoDesoneracaoICMS, kMotivoDesoneracaoICMS)
VIZU_CONVERSOES(TfscCstIpi, CstIpi, kCstIpi)
VIZU_CONVERSOES(TfscCstPis, CstPis, kCstPis)
VIZU_CONVERSOES(TfscCstCofins, CstCofins, kCstCofins)
VIZU_CONVERSOES(TIndSomaPISST, IndSomaPISST, kIndSomaPISST)
VIZU_CONVERSOES(TIndSomaCOFINSST, IndSomaCOFINSST, kIndSomaCOFINSST)
VIZU_CONVERSOES(TfscISSQNcSitTrib, ISSQNcSitTrib, kISSQNcSitTrib)
VIZU_CONVERSOES(TfscindISS, IndISS, kIndISS)
VIZU_CONVERSOES(TfscindIncentivo, IndIncentivo, kIndIncentivo)
VIZU_CONVERSOES(TfscRegTribISSQN, RegTribISSQN, kRegTribISSQN)

VIZU_CONVERSOES(TfscTipoViaTransp, TipoViaTransp, kTipoViaTransp)
VIZU_CONVERSOES(TfscTipoIntermedio, TipoIntermedio, kTipoIntermedio)
VIZU_CONVERSOES(TfscFormaPagamento, FormaPagamento, kFormaPagamento)
VIZU_CONVERSOES(TfscBandeiraCartao, BandeiraCartao, kBandeiraCartao)
VIZU_CONVERSOES(TtpIntegra, TpIntegra, kTpIntegra)

std::string FormaPagamentoParaDescricao(TfscFormaPagamento v, std::string_view xPag) {
  // A non-empty xPag replaces the label only for fpOutro. Any other value, or fpOutro with an
  // empty xPag, gets the table label.
  if (v == fpOutro && !xPag.empty()) return std::string(xPag);
  return detalhe::ImprimirPorTabela(v, kFormaPagamentoDescricao);
}

std::string BandeiraCartaoParaDescricao(TfscBandeiraCartao v) {
  // Prints the card label rather than its two-digit code.
  return detalhe::ImprimirPorTabela(v, kBandeiraCartaoDescricao);
}

TSituacaoDFe TextoParaSituacaoDFe(bool& ok, std::string_view s) {
  // TSituacaoDFe has only this reader; no printer is defined for it here.
  return detalhe::LerPorTabela<TSituacaoDFe>(ok, s, kSituacaoDFe);
}
TpcteModal TextoParaModal(bool& ok, std::string_view s) {
  return detalhe::LerPorTabela<TpcteModal>(ok, s, kModal);
}
VIZU_CONVERSOES(TfscTipoAutor, TipoAutor, kTipoAutor)
VIZU_CONVERSOES(TfscIndOperacao, IndOperacao, kIndOperacao)

#undef VIZU_CONVERSOES

}  // namespace vizu
