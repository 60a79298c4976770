// Validation and formatting of Brazilian document numbers: CPF, CNPJ, state
// registration (IE), UF, CEP, GTIN and its GS1 prefix, cheque number, PIS,
// payment card, SUFRAMA, RENAVAM, e-mail, CNH, CAEPF, Mercosul plate and CNS.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/fiscal/VIZuCalcDigito.h"

namespace vizu {

enum TVIZuValTipoDocto : int {
  docCPF = 0,
  docCNPJ,
  docUF,
  docInscEst,
  docNumCheque,
  docPIS,
  docCEP,
  docCartaoCredito,
  docSuframa,
  docGTIN,
  docRenavam,
  docEmail,
  docCNH,
  docPrefixoGTIN,
  docCAEPF,
  docPlacaMercosul,
  docCNS,
};

// Called with the error message whenever Validar fails.
using TVIZuValidadorMsg = std::function<void(const std::string& Mensagem)>;

// Validates one document of one kind per call of Validar and leaves the
// Portuguese error message in MsgErro (empty when valid).
class TVIZuValidador {
 public:
  TVIZuValidador();
  TVIZuValidador(const TVIZuValidador&) = delete;
  TVIZuValidador& operator=(const TVIZuValidador&) = delete;

  TVIZuValTipoDocto TipoDocto() const { return tipoDocto_; }
  void SetTipoDocto(TVIZuValTipoDocto v) { tipoDocto_ = v; }

  const std::string& Documento() const { return documento_; }
  // A new value resets MsgErro to "Função Validar não foi chamada", empties
  // DigitoCalculado and renormalises DoctoValidado.
  void SetDocumento(std::string_view v);

  // UF for docInscEst (required) and docCEP (optional).
  const std::string& Complemento() const { return complemento_; }
  void SetComplemento(std::string_view v) { complemento_ = std::string(v); }

  bool ExibeDigitoCorreto() const { return exibeDigitoCorreto_; }
  void SetExibeDigitoCorreto(bool v) { exibeDigitoCorreto_ = v; }

  // Characters removed from Documento before validation.
  const std::string& IgnorarChar() const { return ignorarChar_; }
  void SetIgnorarChar(std::string_view v) { ignorarChar_ = std::string(v); }

  bool AjustarTamanho() const { return ajustarTamanho_; }
  void SetAjustarTamanho(bool v) { ajustarTamanho_ = v; }

  bool PermiteVazio() const { return permiteVazio_; }
  void SetPermiteVazio(bool v) { permiteVazio_ = v; }

  bool RaiseExcept() const { return raiseExcept_; }
  void SetRaiseExcept(bool v) { raiseExcept_ = v; }

  const TVIZuValidadorMsg& OnMsgErro() const { return onMsgErro_; }
  void SetOnMsgErro(TVIZuValidadorMsg v) { onMsgErro_ = std::move(v); }

  const std::string& DoctoValidado() const { return doctoValidado_; }
  const std::string& MsgErro() const { return msgErro_; }
  const std::string& DigitoCalculado() const { return digitoCalculado_; }

  TVIZuCalcDigito& Modulo() { return modulo_; }
  const TVIZuCalcDigito& Modulo() const { return modulo_; }

  // True when the document is valid. On failure calls OnMsgErro and, with
  // RaiseExcept, throws std::runtime_error carrying MsgErro. A kind outside
  // the enumeration always throws "Tipo de documento informado inválido!".
  bool Validar();
  // The normalised document through the kind's formatter; does not validate.
  std::string Formatar() const;

 private:
  std::string Normalizar() const;
  // True when the text is exactly one state abbreviation (or "EX"), upper-case.
  static bool UFNaLista(std::string_view uf);
  std::string NomeTipo() const;

  void ValidarCPF();
  void ValidarCNPJ();
  void ValidarCAEPF();
  void ValidarUF();
  void ValidarCheque();
  void ValidarPIS();
  void ValidarCEP();
  void ValidarCartaoCredito();
  void ValidarSuframa();
  void ValidarGTIN();
  void ValidarPrefixoGTIN();
  void ValidarRenavam();
  void ValidarEmail();
  void ValidarCNH();
  void ValidarPlacaMercosul();
  void ValidarCNS();
  void ValidarInscricaoEstadual();  // VIZuValidadorIE.cpp

  // Shared by CNPJ and CAEPF: the two modulo-11 digits of the first 12.
  std::string DigitosCNPJ();
  int Modulo11Padrao(std::string_view digitos);

  TVIZuValTipoDocto tipoDocto_ = docCPF;
  std::string documento_;
  std::string complemento_;
  bool exibeDigitoCorreto_ = false;
  std::string ignorarChar_ = "./-";
  bool ajustarTamanho_ = false;
  bool permiteVazio_ = false;
  bool raiseExcept_ = false;
  TVIZuValidadorMsg onMsgErro_;
  std::string doctoValidado_;
  std::string msgErro_;
  std::string digitoCalculado_;
  TVIZuCalcDigito modulo_;
};

// ---- One-line validation ------------------------------------------------------

// "" when valid, else the validator's message (an empty document is invalid).
std::string VerificarDocumento(TVIZuValTipoDocto tipo, std::string_view documento,
                               std::string_view complemento = "");
std::string VerificarCPF(std::string_view documento);
std::string VerificarCNPJ(std::string_view documento);
std::string VerificarGTIN(std::string_view documento);
std::string VerificarPrefixoGTIN(std::string_view documento);
std::string VerificarInscricaoEstadual(std::string_view inscricao, std::string_view uf);
// A CNPJ when the text holds more than 11 digits, else a CPF.
std::string VerificarCNPJouCPF(std::string_view documento);

bool CNPJValido(std::string_view documento);
bool CPFValido(std::string_view documento);
bool GTINValido(std::string_view documento);
bool PrefixoGTINValido(std::string_view documento);
bool CNPJouCPFValido(std::string_view documento);
bool InscricaoEstadualValida(std::string_view inscricao, std::string_view uf);

// Modulo-11 check digit of the digits, weighted from the right with the cycle
// multiplicadorInicial..multiplicadorFinal (the access key passes 2 and 9).
std::string DigitoModulo11(std::string_view digitos, int multiplicadorInicial,
                           int multiplicadorFinal);

// ---- Formatting (no validation: only cut, complete and punctuate) -------------

// Fills the mask from the right: each "*" takes the next character of the
// trimmed value from its right end, "0" once the value is used up; other mask
// characters are copied. Surplus characters on the value's left are dropped.
std::string AplicarMascara(std::string_view valor, std::string_view mascara);
std::string CPFFormatado(std::string_view documento);
std::string CNPJFormatado(std::string_view documento);
std::string CAEPFFormatado(std::string_view documento);
std::string CNPJouCPFFormatado(std::string_view documento);
std::string CEPFormatado(std::string_view cep);
std::string CEPFormatadoDeInteiro(std::int64_t cep);
std::string NumeroChequeFormatado(std::string_view numero);
std::string PISFormatado(std::string_view pis);
std::string PlacaFormatada(std::string_view placa);
std::string SuframaFormatado(std::string_view suframa);
std::string FormatarTelefone(std::string_view telefone, std::string_view ddd = "");
std::string MascaraInscricaoEstadual(std::string_view inscricao, std::string_view uf);
// "ISENTO" (any case, blanks around) comes back unchanged.
std::string InscricaoEstadualFormatada(std::string_view inscricao, std::string_view uf);

}  // namespace vizu
