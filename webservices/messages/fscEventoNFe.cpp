// Event model: the effective receiving authority, the condition of use of
// the correction letter and the texts of each event kind.
#include "webservices/messages/fscEventoNFe.h"


namespace vizu {

const char* const kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de "
    "dezembro de 1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de "
    "documento fiscal, desde que o erro nao esteja relacionado com: I - as variaveis que determinam "
    "o valor do imposto tais como: base de calculo, aliquota, diferenca de preco, quantidade, valor "
    "da operacao ou da prestacao; II - a correcao de dados cadastrais que implique mudanca do "
    "remetente ou do destinatario; III - a data de emissao ou de saida.";

// An empty value is replaced for every event kind, not only for the correction letter, so the
// detail's getter never returns an empty condition after any call to this setter.
void TDetEvento::SetxCondUso(std::string_view valor) {
  FxCondUso = valor;
  if (FxCondUso.empty()) FxCondUso = kCondicaoUsoCCe;
}

// A stored non-zero code always wins. Otherwise the code is taken from the key, e.g. a key
// starting "35" gives 35, while "3A..." or a key shorter than two characters gives 0.
int TInfEvento::cOrgao() const {
  if (FcOrgao != 0) return FcOrgao;
  // The key's first two characters, when both are digits.
  if (chNFe.size() < 2 || chNFe[0] < '0' || chNFe[0] > '9' || chNFe[1] < '0' || chNFe[1] > '9') return 0;
  // Each character is turned into its digit by subtracting '0', so '3','5' gives 3*10+5 = 35.
  return (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
}

namespace {

// One row of texts per event kind. The title is kept apart from the description because the
// printed title may carry accents and capitals that the written descEvento does not.
struct TTextosEvento {
  TfscTpEvento tipo;
  const char* descricao;  // written as descEvento
  const char* titulo;     // printed title; nullptr: the description
};

// Kinds without a row have no description and the title "Não Definido".
constexpr TTextosEvento kTextos[] = {
    {teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {teCancSubst, "Cancelamento por substituicao", nullptr},
    {teEPECNFe, "EPEC", nullptr},
    {teComprEntregaNFe, "Comprovante de Entrega da NF-e", nullptr},
    {teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", nullptr},
    {teAtorInteressadoNFe, "Ator interessado na NF-e", nullptr},
    {teComprEntrega, "Comprovante de Entrega do CT-e", nullptr},
    {tePedProrrog1, "Pedido de Prorrogacao", nullptr},
    {tePedProrrog2, "Pedido de Prorrogacao", nullptr},
    {teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {teRegistroCTe, "CT-e Autorizado para NF-e", nullptr},
    {teCTeCancelado, "CT-e Cancelado", nullptr},
    {teMDFeAutorizado, "MDF-e Autorizado", nullptr},
    {teVistoriaSuframa, "Vistoria SUFRAMA", nullptr},
    {teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr},
    // Kinds of the other fiscal documents.
    {teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {teEPEC, "EPEC", nullptr},
    {teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", nullptr},
    {teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", nullptr},
    {teMDFeCancelado, "MDF-e Cancelado", nullptr},
    {teMDFeCancelado2, "MDF-e Cancelado", nullptr},
    {teEventoFiscoPP1, "Evento Fisco", nullptr},
    {teEventoFiscoPP2, "Evento Fisco", nullptr},
    {teEventoFiscoCPP1, "Evento Fisco", nullptr},
    {teEventoFiscoCPP2, "Evento Fisco", nullptr},
    {teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {teCTeAutorizado, "CT-e Autorizado", nullptr},
    {teMDFeAutorizado2, "MDF-e Autorizado", nullptr},
};

// Linear search that returns the first row whose kind matches. Several kinds can share a
// description (both extension requests, for example) because rows are keyed by kind, not by text.
// Kinds without a row give nullptr, which each caller maps to its own fallback.
const TTextosEvento* TextosDe(TfscTpEvento tipo) {
  for (const auto& t : kTextos)
    if (t.tipo == tipo) return &t;
  return nullptr;
}

}  // namespace

// Kinds without a row, including teNaoMapeado, give an empty description.
std::string TInfEvento::DescEvento() const {
  const TTextosEvento* t = TextosDe(tpEvento);
  return t ? t->descricao : "";
}

std::string TInfEvento::TipoEvento() const {
  // Kinds at or past QuantidadeTpEvento stop here, so the code conversion only sees values inside
  // the enumeration's counted range.
  if (static_cast<int>(tpEvento) >= QuantidadeTpEvento) return "";
  return TpEventoParaCodigo(tpEvento);
}

std::string TInfEvento::DescricaoTipoEvento(TfscTpEvento TipoEvento) {
  const TTextosEvento* t = TextosDe(TipoEvento);
  if (!t) return "Não Definido";
  // A row without its own title falls back to the description, e.g. teEPECNFe prints "EPEC".
  return t->titulo ? t->titulo : t->descricao;
}

}  // namespace vizu
