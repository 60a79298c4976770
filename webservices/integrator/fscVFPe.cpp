// VFP-e message objects: clearing rules, and their text through the
// writers and readers.
#include "webservices/integrator/fscVFPe.h"

#include "webservices/integrator/fscVFPeR.h"
#include "webservices/integrator/fscVFPeW.h"

namespace vizu {

namespace {

// Runs the writer on the message and returns its text; the true or false from GerarXml is not
// looked at, so the text comes back with or without alerts.
template <typename TEscritor, typename TMensagem>
std::string Escrever(const TMensagem& m) {
  TEscritor w(m);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

}  // namespace

void TEnviarPagamento::Clear() {
  Identificador = 0;
  ChaveAcessoValidador.clear();
  ChaveRequisicao.clear();
  Estabelecimento.clear();
  SerialPOS.clear();
  CNPJ.clear();
  IcmsBase = 0;
  ValorTotalVenda = 0;
}

std::string TEnviarPagamento::AsXMLString() const { return Escrever<TEnviarPagamentoW>(*this); }

// Reads into this request in place: the reader does not clear, so fields missing from the text,
// including the Booleans, CodigoMoeda and OrigemPagamento, keep their values.
void TEnviarPagamento::SetAsXMLString(std::string_view texto) {
  TEnviarPagamentoR r(*this);
  r.Leitor.Arquivo = std::string(texto);
  r.LerXml();
}

// Assigning a fresh object resets every field, the inherited session, key and card data included.
void TStatusPagamento::Clear() { *this = TStatusPagamento(); }
std::string TStatusPagamento::AsXMLString() const { return Escrever<TStatusPagamentoW>(*this); }

void TVerificarStatusValidador::Clear() { *this = TVerificarStatusValidador(); }
std::string TVerificarStatusValidador::AsXMLString() const { return Escrever<TVerificarStatusValidadorW>(*this); }

void TRespostaFiscal::Clear() { *this = TRespostaFiscal(); }
std::string TRespostaFiscal::AsXMLString() const { return Escrever<TRespostaFiscalW>(*this); }

// The text is stored before Ler runs, since each reply's Ler hands XML() to its reader.
void TRespostaVFPe::SetXML(std::string_view texto) {
  FXML = std::string(texto);
  Ler();
}

// The base clears IntegradorResposta; FXML is private to the base and stays.
void TRespostaPagamento::Clear() {
  TRespostaVFPe::Clear();
  IDPagamento = 0;
  Mensagem.clear();
  StatusPagamento.clear();
  Retorno.clear();
}

void TRespostaPagamento::Ler() {
  TRespostaPagamentoR r(*this);
  r.Leitor.Arquivo = XML();
  r.LerXml();
}

void TRespostaStatusPagamento::Clear() {
  TRespostaVFPe::Clear();
  Retorno.clear();
}

void TRespostaStatusPagamento::Ler() {
  TRespostaStatusPagamentoR r(*this);
  r.Leitor.Arquivo = XML();
  r.LerXml();
}

void TRespostaVerificarStatusValidador::Clear() {
  TRespostaVFPe::Clear();
  // Resets only the card-data base part; assigning a whole fresh object would also wipe the stored
  // XML that the reader is about to parse.
  static_cast<TDadosPagamentoCartao&>(*this) = TDadosPagamentoCartao();
  Retorno.clear();
}

void TRespostaVerificarStatusValidador::Ler() {
  TRespostaVerificarStatusValidadorR r(*this);
  r.Leitor.Arquivo = XML();
  r.LerXml();
}

void TRetornoRespostaFiscal::Clear() {
  TRespostaVFPe::Clear();
  IdRespostaFiscal.clear();
}

void TRetornoRespostaFiscal::Ler() {
  TRetornoRespostaFiscalR r(*this);
  r.Leitor.Arquivo = XML();
  r.LerXml();
}

}  // namespace vizu
