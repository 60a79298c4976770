// Signing followed by verification: whatever document is signed, the
// signature produced verifies, or signing refuses with an exception.
#include <cstdio>
#include <string>

#include "fuzz/FuzzComum.h"
#include "fuzz/Seguranca.h"

namespace {

// Name pairs passed to Assinar, chosen by the first input byte; the last two are names real
// documents do not use.
constexpr const char* kPares[][2] = {{"NFe", "infNFe"}, {"evento", "infEvento"}, {"", ""}, {"a", "b"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  // Certificate and password are set once per process, and every later input reuses the configured
  // facade.
  static TDFeSSL* ssl = [] {
    TDFeSSL* s = &fuzz::Facade();
    s->SetDadosPFX(fuzz::PfxDeTeste());
    s->SetSenha(fuzz::kSenhaCertificado);
    return s;
  }();
  // An empty input has no selector byte to read.
  if (tamanho < 1) return 0;
  const auto& par = kPares[dados[0] % std::size(kPares)];
  const std::string xml(fuzz::Texto(dados + 1, tamanho - 1));
  std::string assinado;
  try {
    // A refusal to sign ends the input quietly; only a signature that was produced must verify.
    assinado = ssl->Assinar(xml, par[0], par[1]);
  } catch (const std::exception&) {
    return 0;
  }
  std::string erro;
  bool ok = false;
  try {
    // An exception from verification counts as a failure, with its message kept for the report.
    ok = ssl->VerificarAssinatura(assinado, erro, par[1]);
  } catch (const std::exception& e) {
    erro = e.what();
  }
  if (!ok) {
    // Printed before aborting, so the crash report shows the signed text and the reason.
    std::fprintf(stderr, "assinado:\n%s\nerro: %s\n", assinado.c_str(), erro.c_str());
    fuzz::Falha("a assinatura produzida não confere");
  }
  return 0;
}
