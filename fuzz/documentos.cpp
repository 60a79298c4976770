// Tax-ID and access-key checks and formatting: CPF, CNPJ, GTIN, state
// registrations of every state, access keys and their parts.
#include <string>

#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "fuzz/FuzzComum.h"

namespace {

// The input's first byte picks one of these 28 codes by modulo: byte 30 gives 30 % 28 = 2, "AP".
constexpr const char* kUFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                                "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  // An empty input has no byte to pick the state with, so it ends here before dados[0] is read.
  if (tamanho < 1) return 0;
  const std::string uf = kUFs[dados[0] % std::size(kUFs)];
  const std::string texto(fuzz::Texto(dados + 1, tamanho - 1));
  VerificarCPF(texto);
  VerificarCNPJ(texto);
  VerificarCNPJouCPF(texto);
  VerificarGTIN(texto);
  VerificarPrefixoGTIN(texto);
  VerificarInscricaoEstadual(texto, uf);
  // The text is also given as the state, so that argument gets arbitrary text and not only a
  // listed code.
  VerificarInscricaoEstadual(texto, texto);
  InscricaoEstadualFormatada(texto, uf);
  CNPJouCPFFormatado(texto);
  CEPFormatado(texto);
  PlacaFormatada(texto);
  FormatarTelefone(texto, uf);
  int digito = 0;
  DigitoChaveAcesso(texto, digito);
  // The key's part readers are called only on texts this check accepts.
  if (ChaveAcessoValida(texto)) {
    ModeloDaChave(texto);
    CodigoUFDaChave(texto);
    DocumentoEmitenteDaChave(texto);
    SerieDaChave(texto);
    CodigoNumericoDaChave(texto);
    TipoEmissaoDaChave(texto);
    DigitoDaChave(texto);
  }
  return 0;
}
