// Readers of the VFP-e replies and of a flat payment request.
#include "webservices/integrator/fscVFPeR.h"

namespace vizu {

namespace {

// Each helper looks the tag up in the reader's current group and converts it: text, integer
// narrowed to 32 bits, or decimal with two places.
std::string Texto(TLeitor& l, const char* tag) { return l.rCampo(tcStr, tag).Texto(); }
std::int32_t Inteiro(TLeitor& l, const char* tag) { return static_cast<std::int32_t>(l.rCampo(tcInt, tag).Inteiro()); }
double Decimal2(TLeitor& l, const char* tag) { return l.rCampo(tcDe2, tag).Decimal(); }

// The whole text as the current group.
void DesdeOInicio(TLeitor& l) { l.Grupo = l.Arquivo; }

// Neither "retorno" nor "Integrador", in any case.
bool SemRetornoNemIntegrador(const std::string& texto) {
  // Lower-cases a copy, so "Retorno", "RETORNO" and "retorno" all count; a reply such as a bare
  // number holds neither word.
  std::string m = MinusculasASCII(texto);
  return m.find("retorno") == std::string::npos && m.find("integrador") == std::string::npos;
}

}  // namespace

// No Clear here: the Booleans, CodigoMoeda and OrigemPagamento are never read and keep what the
// request already held.
bool TEnviarPagamentoR::LerXml() {
  // The lookups start from the whole text, so elements are found wherever they sit.
  DesdeOInicio(Leitor);
  FMsg.Identificador = Inteiro(Leitor, "identificador");
  FMsg.ChaveAcessoValidador = Texto(Leitor, "chaveAcessoValidador");
  FMsg.ChaveRequisicao = Texto(Leitor, "chaveRequisicao");
  FMsg.Estabelecimento = Texto(Leitor, "Estabelecimento");
  FMsg.CNPJ = Texto(Leitor, "CNPJ");
  FMsg.SerialPOS = Texto(Leitor, "SerialPOS");
  FMsg.IcmsBase = Decimal2(Leitor, "IcmsBase");
  FMsg.ValorTotalVenda = Decimal2(Leitor, "ValorTotalVenda");
  return true;
}

bool TRespostaPagamentoR::LerXml() {
  // Cleared first, so a field absent from this reply cannot keep a value from an earlier one.
  FMsg.Clear();
  DesdeOInicio(Leitor);
  FMsg.IDPagamento = Inteiro(Leitor, "IDPagamento");
  FMsg.Mensagem = Texto(Leitor, "Mensagem");
  FMsg.StatusPagamento = Texto(Leitor, "StatusPagamento");
  FMsg.Retorno = Texto(Leitor, "retorno");
  // The generic Integrador part is parsed separately from the full text, with its own reader.
  FMsg.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

bool TRespostaVerificarStatusValidadorR::LerXml() {
  FMsg.Clear();
  DesdeOInicio(Leitor);
  FMsg.CodigoAutorizacao = Texto(Leitor, "CodigoAutorizacao");
  FMsg.Bin = Texto(Leitor, "Bin");
  FMsg.DonoCartao = Texto(Leitor, "DonoCartao");
  FMsg.DataExpiracao = Texto(Leitor, "DataExpiracao");
  FMsg.InstituicaoFinanceira = Texto(Leitor, "InstituicaoFinanceira");
  FMsg.Parcelas = Inteiro(Leitor, "Parcelas");
  FMsg.UltimosQuatroDigitos = Inteiro(Leitor, "UltimosQuatroDigitos");
  FMsg.CodigoPagamento = Texto(Leitor, "CodigoPagamento");
  FMsg.ValorPagamento = Decimal2(Leitor, "ValorPagamento");
  FMsg.IDFila = Inteiro(Leitor, "idFila");
  FMsg.Tipo = Texto(Leitor, "Tipo");
  FMsg.Retorno = Texto(Leitor, "retorno");
  FMsg.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

bool TRespostaStatusPagamentoR::LerXml() {
  FMsg.Clear();
  // A reply with neither word is taken as plain text: the whole of it becomes Retorno and no
  // element is looked up.
  if (SemRetornoNemIntegrador(Leitor.Arquivo)) {
    FMsg.Retorno = Leitor.Arquivo;
    return true;
  }
  DesdeOInicio(Leitor);
  FMsg.Retorno = Texto(Leitor, "retorno");
  FMsg.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

bool TRetornoRespostaFiscalR::LerXml() {
  FMsg.Clear();
  // Same rule as the payment status: a plain reply is the fiscal answer's id itself.
  if (SemRetornoNemIntegrador(Leitor.Arquivo)) {
    FMsg.IdRespostaFiscal = Leitor.Arquivo;
    return true;
  }
  DesdeOInicio(Leitor);
  // In a structured reply the id comes from the "retorno" element.
  FMsg.IdRespostaFiscal = Texto(Leitor, "retorno");
  FMsg.IntegradorResposta.LerResposta(Leitor.Arquivo);
  return true;
}

}  // namespace vizu
