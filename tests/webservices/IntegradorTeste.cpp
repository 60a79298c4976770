// The simulated fiscal integrator shared by the integrator and web-service
// tests (see IntegradorTeste.h).
#include "webservices/IntegradorTeste.h"

#include <algorithm>
#include <filesystem>

#include "foundation/xml/fscLeitor.h"
#include "webservices/PKITeste.h"

namespace vizu::teste {

namespace fs = std::filesystem;

// The same shape the simulator reads: the session in Identificador/Valor, then the body.
std::string RespostaDaSessao(std::int32_t sessao, const std::string& corpo) {
  return "<Integrador><Identificador><Valor>" + std::to_string(sessao) + "</Valor></Identificador>" + corpo +
         "</Integrador>";
}

// Starts the fake clock at a fixed instant; each sleep of the client advances it and then runs the
// pending answer, if one is set.
void IntegradorSimulado::Preparar(TVIZuIntegrador& integ) {
  pasta = PastaTemporaria();
  fs::create_directories(pasta + "/in");
  fs::create_directories(pasta + "/out");
  agora = EncodeDateTime(2026, 12, 12, 10, 0, 0);
  DefinirRelogio([this] { return agora; });
  integ.SetPastaInput(pasta + "/in");
  // The client gets the output path padded with a blank on each side; replies are written to the
  // unpadded path.
  integ.SetPastaOutput(" " + pasta + "/out ");
  integ.ComandoIntegrador().Dormir = [this](int ms) {
    agora += ms / kMilissegundosPorDia;
    if (integrador) integrador();
  };
}

void IntegradorSimulado::Encerrar() {
  DefinirRelogio({});
  std::error_code ec;
  fs::remove_all(pasta, ec);
}

std::vector<std::string> IntegradorSimulado::Arquivos(const std::string& sub) {
  std::vector<std::string> r;
  // Directory iteration has no set order, so the names are sorted; a missing subfolder throws.
  for (const auto& e : fs::directory_iterator(pasta + "/" + sub)) r.push_back(e.path().filename().string());
  std::sort(r.begin(), r.end());
  return r;
}

void IntegradorSimulado::AtenderCom(std::function<std::string(std::int32_t sessao, const std::string& comando)> responder) {
  // At the next sleep, takes the first .xml name in sorted order, deletes it, reads its session
  // from Identificador/Valor and writes out/resposta-<session>.xml; clearing itself answers one
  // command per call.
  integrador = [this, responder] {
    for (const auto& nome : Arquivos("in")) {
      if (nome.size() < 4 || nome.substr(nome.size() - 4) != ".xml") continue;
      comandoRecebido = LerArquivo(pasta + "/in/" + nome);
      arquivoRecebido = nome;
      fs::remove(pasta + "/in/" + nome);
      TLeitor l;
      l.Arquivo = comandoRecebido;
      l.rExtrai(1, "Identificador");
      auto sessao = static_cast<std::int32_t>(l.rCampo(tcInt, "Valor").Inteiro());
      GravarArquivo(pasta + "/out/resposta-" + std::to_string(sessao) + ".xml", responder(sessao, comandoRecebido));
      integrador = nullptr;
      return;
    }
  };
}

}  // namespace vizu::teste
