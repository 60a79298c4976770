// Enumerations of the NF-e alone, with their text codes (same rule as in
// fscConversao.h), the web-service layouts and schemas, the DANFE
// descriptions of vehicle, arm and freight codes, and the NF-e event parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/fiscal/fscConversao.h"

namespace vizu {

enum TfscFinalidadeNFe : std::uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao };
enum TfscModeloDF : std::uint8_t { moNFe, moNFCe };
enum TfscVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };
enum TfscVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200 };
enum TfscTipoOperacao : std::uint8_t {
  toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros
};
enum TfscCondicaoVeiculo : std::uint8_t { cvAcabado, cvInacabado, cvSemiAcabado };
enum TfscTipoArma : std::uint8_t { taUsoPermitido, taUsoRestrito };
enum TfscIndEscala : std::uint8_t { ieRelevante, ieNaoRelevante, ieNenhum };
enum TfscModalidadeFrete : std::uint8_t {
  mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
  mfProprioDestinatario, mfSemFrete
};
enum TAutorizacao : std::uint8_t { taNaoPermite, taPermite };
enum TindIntermed : std::uint8_t {
  iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador
};
enum TtpAto : std::uint8_t { taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica };
enum TindImport : std::uint8_t { iiNacional, iiImportado };
enum TmotRedAdRem : std::uint8_t { motTranspColetivo, motOutros };

// State of the NF-e component of the web-service client.
enum TStatusVIZuNFe : std::uint8_t {
  stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta,
  stNFeCancelamento, stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe,
  stNFeEvento, stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};
// Where a printed consumer invoice shows payment information.
enum TfscInformacoesDePagamento : std::uint8_t { eipNunca, eipAdicionais, eipQuadro };

enum TLayOut : std::uint8_t {
  LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
  LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
  LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
  LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC
};

enum TSchemaNFe : std::uint8_t {
  schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
  schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
  schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
  schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
  schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
  schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe
};

std::string FinalidadeNFeParaTexto(TfscFinalidadeNFe v);
TfscFinalidadeNFe TextoParaFinalidadeNFe(bool& ok, std::string_view s);
std::string ModeloDFParaTexto(TfscModeloDF v);
TfscModeloDF TextoParaModeloDF(bool& ok, std::string_view s);
// "NFCe" for moNFCe, "NFe" for any other value.
std::string ModeloDFParaNome(TfscModeloDF v);

std::string VersaoDFParaTexto(TfscVersaoDF v);
// 2, 3, 3.1 or 4; 0 for an undeclared ordinal.
double VersaoDFParaNumero(TfscVersaoDF v);
// Below 3 ve200, below 3.1 ve300, below 4 ve310, else ve400 (NaN: ve200);
// ok is always true.
TfscVersaoDF NumeroParaVersaoDF(bool& ok, double numero);
std::string VersaoQrCodeParaTexto(TfscVersaoQrCode v);
double VersaoQrCodeParaNumero(TfscVersaoQrCode v);

std::string TipoOperacaoParaTexto(TfscTipoOperacao v);
TfscTipoOperacao TextoParaTipoOperacao(bool& ok, std::string_view s);
std::string CondicaoVeiculoParaTexto(TfscCondicaoVeiculo v);
TfscCondicaoVeiculo TextoParaCondicaoVeiculo(bool& ok, std::string_view s);
std::string TipoArmaParaTexto(TfscTipoArma v);
TfscTipoArma TextoParaTipoArma(bool& ok, std::string_view s);
std::string IndEscalaParaTexto(TfscIndEscala v);
TfscIndEscala TextoParaIndEscala(bool& ok, std::string_view s);
std::string ModalidadeFreteParaTexto(TfscModalidadeFrete v);
TfscModalidadeFrete TextoParaModalidadeFrete(bool& ok, std::string_view s);
std::string AutorizacaoParaTexto(TAutorizacao v);
TAutorizacao TextoParaAutorizacao(bool& ok, std::string_view s);
std::string IndIntermedParaTexto(TindIntermed v);
TindIntermed TextoParaIndIntermed(bool& ok, std::string_view s);
std::string TpAtoParaTexto(TtpAto v);
TtpAto TextoParaTpAto(bool& ok, std::string_view s);
std::string IndImportParaTexto(TindImport v);
TindImport TextoParaIndImport(bool& ok, std::string_view s);
std::string MotRedAdRemParaTexto(TmotRedAdRem v);
TmotRedAdRem TextoParaMotRedAdRem(bool& ok, std::string_view s);

// Service name that prefixes the keys of the service-address table; the three
// event layouts share "RecepcaoEvento", which parses as LayNFeEventoAN.
std::string LayOutParaServico(TLayOut v);
TLayOut ServicoParaLayOut(bool& ok, std::string_view s);
// Schema of the message a layout sends; schErro outside the table.
TSchemaNFe LayOutParaSchemaNFe(TLayOut v);
// The value name without "sch" ("Nfe", "consReciNFe"); "" when undeclared.
std::string SchemaNFeParaTexto(TSchemaNFe v);
// Event code of an event schema ("e110111"); "" for the other schemas.
std::string SchemaNFeParaCodigoEvento(TSchemaNFe v);

// DANFE descriptions.
std::string RestricaoVeiculoParaDescricao(int codigo);
std::string CorDENATRANParaDescricao(std::string_view codigo);
std::string CondicaoVeiculoParaDescricao(TfscCondicaoVeiculo v);
std::string CondicaoVINParaDescricao(std::string_view condicao);
std::string EspecieVeiculoParaDescricao(int codigo);
std::string TipoVeiculoParaDescricao(int codigo);
std::string CombustivelParaDescricao(std::string_view codigo);
std::string TipoOperacaoParaDescricao(TfscTipoOperacao v);
std::string TipoArmaParaDescricao(TfscTipoArma v);
std::string ModalidadeFreteParaDescricao(TfscModalidadeFrete modFrete, TfscVersaoDF versao);

// Parses an NF-e event code; no match gives ok false and teNaoMapeado.
TfscTpEvento TextoParaTpEventoNFe(bool& ok, std::string_view s);
// Registers TextoParaTpEventoNFe for the family "NFe" (done at start-up).
void RegistrarConversorTpEventoNFe();

}  // namespace vizu
