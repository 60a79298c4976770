// Command writers of the fiscal integrator: the pieces of a command (method
// call, constructor, parameter) and the writers of the four VFP-e requests.
// Every "Nome" and "Valor" is a required field of 1 to 99 characters; a
// broken rule becomes an alert of the generator, never an exception.
#pragma once

#include <string>
#include <string_view>

#include "foundation/xml/fscGerador.h"
#include "webservices/integrator/fscVFPe.h"

namespace vizu {

class TConstrutor {
 public:
  explicit TConstrutor(TGerador& AGerador) : FGerador(AGerador) {}
  // "Construtor" holding "Parametros" with the one parameter.
  void GerarConstructor(std::string_view Nome, std::string_view Valor);

 private:
  TGerador& FGerador;
};

class TMetodo {
 public:
  explicit TMetodo(TGerador& AGerador) : FGerador(AGerador) {}
  bool AdicionarParametros = true;
  // Opens "Integrador" (with the session in "Identificador"), "Componente",
  // "Metodo" and, with AdicionarParametros, "Parametros".
  void GerarMetodo(std::int32_t Valor, std::string_view Componente, std::string_view Metodo);
  void FinalizarMetodo();

 private:
  TGerador& FGerador;
};

class TParametro {
 public:
  explicit TParametro(TGerador& AGerador) : FGerador(AGerador) {}
  // One "Parametro" with "Nome" and "Valor" (of the kind given; escaped
  // unless ParseTextoXML is false).
  void GerarParametro(std::string_view Nome, const TValorCampo& Valor, TfscTipoCampo Tipo,
                      bool ParseTextoXML = true);

 private:
  TGerador& FGerador;
};

// Base of the VFP-e request writers.
class TRequisicaoVFPeW {
 public:
  virtual ~TRequisicaoVFPeW() = default;
  TGerador Gerador;
  TGeradorOpcoes& Opcoes() { return Gerador.Opcoes; }
  // Writes the command; true when the generator collected no alert.
  bool GerarXml();

 protected:
  TRequisicaoVFPeW() = default;
  virtual const TRequisicaoVFPe& Requisicao() const = 0;
  virtual const char* NomeMetodo() const = 0;
  virtual void GerarParametros(TParametro& p) = 0;
};

class TEnviarPagamentoW : public TRequisicaoVFPeW {
 public:
  explicit TEnviarPagamentoW(const TEnviarPagamento& AEnviarPagamento) : FMsg(AEnviarPagamento) {}

 protected:
  const TRequisicaoVFPe& Requisicao() const override { return FMsg; }
  const char* NomeMetodo() const override { return "EnviarPagamento"; }
  void GerarParametros(TParametro& p) override;

 private:
  const TEnviarPagamento& FMsg;
};

class TStatusPagamentoW : public TRequisicaoVFPeW {
 public:
  explicit TStatusPagamentoW(const TStatusPagamento& AStatusPagamento) : FMsg(AStatusPagamento) {}

 protected:
  const TRequisicaoVFPe& Requisicao() const override { return FMsg; }
  const char* NomeMetodo() const override { return "EnviarStatusPagamento"; }
  void GerarParametros(TParametro& p) override;

 private:
  const TStatusPagamento& FMsg;
};

class TVerificarStatusValidadorW : public TRequisicaoVFPeW {
 public:
  explicit TVerificarStatusValidadorW(const TVerificarStatusValidador& AVerificar) : FMsg(AVerificar) {}

 protected:
  const TRequisicaoVFPe& Requisicao() const override { return FMsg; }
  const char* NomeMetodo() const override { return "VerificarStatusValidador"; }
  void GerarParametros(TParametro& p) override;

 private:
  const TVerificarStatusValidador& FMsg;
};

class TRespostaFiscalW : public TRequisicaoVFPeW {
 public:
  explicit TRespostaFiscalW(const TRespostaFiscal& ARespostaFiscal) : FMsg(ARespostaFiscal) {}

 protected:
  const TRequisicaoVFPe& Requisicao() const override { return FMsg; }
  const char* NomeMetodo() const override { return "RespostaFiscal"; }
  void GerarParametros(TParametro& p) override;

 private:
  const TRespostaFiscal& FMsg;
};

// The validator key for which the sale's total goes as text with a comma.
constexpr const char* kChaveValidadorValorComVirgula = "7A41B06E-D5F8-4E27-8B9C-03A6F4E1D2B7";

}  // namespace vizu
