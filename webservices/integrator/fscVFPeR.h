// Readers of the VFP-e messages: the validator's replies, and a payment
// request given as flat XML. Element names match in any case; a missing
// element reads as empty or 0.
#pragma once

#include "foundation/xml/fscLeitor.h"
#include "webservices/integrator/fscVFPe.h"

namespace vizu {

template <typename TMensagem>
class TLeitorVFPe {
 public:
  explicit TLeitorVFPe(TMensagem& AMensagem) : FMsg(AMensagem) {}
  TLeitor Leitor;
  TMensagem& Mensagem() { return FMsg; }

 protected:
  TMensagem& FMsg;
};

class TEnviarPagamentoR : public TLeitorVFPe<TEnviarPagamento> {
 public:
  using TLeitorVFPe::TLeitorVFPe;
  // Reads Leitor.Arquivo; fields it does not read keep their values.
  bool LerXml();
};

class TRespostaPagamentoR : public TLeitorVFPe<TRespostaPagamento> {
 public:
  using TLeitorVFPe::TLeitorVFPe;
  bool LerXml();
};

class TRespostaStatusPagamentoR : public TLeitorVFPe<TRespostaStatusPagamento> {
 public:
  using TLeitorVFPe::TLeitorVFPe;
  bool LerXml();
};

class TRespostaVerificarStatusValidadorR : public TLeitorVFPe<TRespostaVerificarStatusValidador> {
 public:
  using TLeitorVFPe::TLeitorVFPe;
  bool LerXml();
};

class TRetornoRespostaFiscalR : public TLeitorVFPe<TRetornoRespostaFiscal> {
 public:
  using TLeitorVFPe::TLeitorVFPe;
  bool LerXml();
};

}  // namespace vizu
