// Messages to and from the VFP-e payment validator, carried by the fiscal
// integrator: four requests (card payment, payment status, validator
// status, fiscal answer of a sale) and their replies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/util/VIZuUtilStrings.h"
#include "webservices/integrator/VIZuIntegradorResposta.h"

namespace vizu {

// What every request carries: the session number (filled by the call) and
// the validator's access key.
class TRequisicaoVFPe {
 public:
  virtual ~TRequisicaoVFPe() = default;
  std::int32_t Identificador = 0;
  std::string ChaveAcessoValidador;
  // The command written by the request's writer, without indentation.
  virtual std::string AsXMLString() const = 0;
};

class TEnviarPagamento : public TRequisicaoVFPe {
 public:
  std::string ChaveRequisicao;
  std::string Estabelecimento;
  std::string SerialPOS;
  std::string CNPJ;
  double IcmsBase = 0;
  double ValorTotalVenda = 0;
  bool HabilitarMultiplosPagamentos = false;
  bool HabilitarControleAntiFraude = false;
  std::string CodigoMoeda;
  bool EmitirCupomNFCE = false;
  std::string OrigemPagamento;

  // Clears the session, the key, the texts up to CNPJ and both amounts; the
  // Booleans, CodigoMoeda and OrigemPagamento keep their values.
  void Clear();
  std::string AsXMLString() const override;
  // Reads the flat elements of the text into the request.
  void SetAsXMLString(std::string_view texto);
};

// The card payment's data: reported by the point of sale and answered by
// the validator.
struct TDadosPagamentoCartao {
  std::string CodigoAutorizacao;
  std::string Bin;
  std::string DonoCartao;
  std::string DataExpiracao;
  std::string InstituicaoFinanceira;
  std::int32_t Parcelas = 0;
  std::string CodigoPagamento;
  double ValorPagamento = 0;
  std::int32_t IDFila = 0;
  std::string Tipo;
  std::int32_t UltimosQuatroDigitos = 0;
};

class TStatusPagamento : public TRequisicaoVFPe, public TDadosPagamentoCartao {
 public:
  void Clear();
  std::string AsXMLString() const override;
};

class TVerificarStatusValidador : public TRequisicaoVFPe {
 public:
  std::int32_t IDFila = 0;
  std::string CNPJ;

  void Clear();
  std::string AsXMLString() const override;
};

class TRespostaFiscal : public TRequisicaoVFPe {
 public:
  std::int32_t IDFila = 0;
  std::string ChaveAcesso;
  std::string Nsu;
  std::string NumerodeAprovacao;
  std::string Bandeira;
  std::string Adquirente;
  std::string CNPJ;
  std::string ImpressaoFiscal;
  std::string NumeroDocumento;

  void Clear();
  std::string AsXMLString() const override;
};

// ---- Replies ---------------------------------------------------------------------------

class TRespostaVFPe {
 public:
  virtual ~TRespostaVFPe() = default;
  TIntegradorResposta IntegradorResposta;
  const std::string& XML() const { return FXML; }
  // Stores the text and reads it (the reader clears the fields first).
  void SetXML(std::string_view texto);
  // Resets every field but XML.
  virtual void Clear() { IntegradorResposta.Clear(); }

 protected:
  virtual void Ler() = 0;

 private:
  std::string FXML;
};

class TRespostaPagamento : public TRespostaVFPe {
 public:
  std::int32_t IDPagamento = 0;
  std::string Mensagem;
  std::string StatusPagamento;
  std::string Retorno;
  void Clear() override;

 protected:
  void Ler() override;
};

class TRespostaStatusPagamento : public TRespostaVFPe {
 public:
  std::string Retorno;
  void Clear() override;

 protected:
  void Ler() override;
};

class TRespostaVerificarStatusValidador : public TRespostaVFPe, public TDadosPagamentoCartao {
 public:
  std::string Retorno;
  void Clear() override;

 protected:
  void Ler() override;
};

class TRetornoRespostaFiscal : public TRespostaVFPe {
 public:
  std::string IdRespostaFiscal;
  void Clear() override;

 protected:
  void Ler() override;
};

}  // namespace vizu
