// Notes per second through the whole road of issuing on the loopback: the
// component signs and validates each note, sends it to the in-process local
// authority over HTTPS, follows the receipt (the waits skipped) and saves
// the authorised document; beside it, the same notes only signed and
// validated. Rounds alternate the two so a busy machine slows both alike.
// The authority runs in the same process and checks every batch (schema and
// signatures), so its work is counted in the road.
//
//   benchmark_autorizacao [rounds=5] [notes per round=40] [notes per batch=1]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "document/NFeTestFixtures.h"
#include "foundation/base/VIZuInicializacao.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/fscTimeZone.h"
#include "webservices/PKITeste.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "webservices/services/VIZuNFeWebServices.h"

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;

namespace {

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

std::unique_ptr<vizu::TVIZuNFe> NovoComponente(const std::string& tabela, const std::string& pasta) {
  using namespace vizu;
  auto c = std::make_unique<TVIZuNFe>();
  auto& conf = c->Configuracoes();
  conf.WebServices().SetParams(DividirTexto(U'\n', tabela));
  conf.WebServices().SetUF("SP");
  conf.WebServices().Ambiente = taHomologacao;
  conf.WebServices().AguardarConsultaRet = 0;
  conf.Geral().SetSSLCryptLib(cryOpenSSL);
  conf.Geral().SetSSLHttpLib(httpOpenSSL);
  conf.Geral().SetSSLXmlSignLib(xsLibXml2);
  conf.Certificados().SetArquivoPFX(teste::Pki().cnpj.pfx);
  conf.Certificados().SetSenha(teste::PKITeste::kSenha);
  conf.Arquivos().SetPathSalvar(pasta);
  c->SSL().CAFile = teste::Pki().caPem;
  c->Dormir = [](std::chrono::milliseconds) {};
  return c;
}

void NovaNota(vizu::TVIZuNFe& c, int numero) {
  vizu::NotaFiscal& nota = *c.NotasFiscais().Add();
  vizu::teste::PreencherNFeMinima(nota.NFe());
  nota.NFe().Ide.tpAmb = vizu::taHomologacao;
  nota.NFe().Ide.nNF = numero;
  nota.NFe().Ide.cNF = 10000000 + numero % 80000000;
}

// Seconds taken by `notas` notes in batches of `porLote`.
double Rodada(int notas, int porLote, int& proximoNumero, const std::function<void(vizu::TVIZuNFe&)>& passo,
              vizu::TVIZuNFe& c) {
  const auto t0 = Relogio::now();
  for (int feitas = 0; feitas < notas; feitas += porLote) {
    c.NotasFiscais().Clear();
    for (int i = 0; i < std::min(porLote, notas - feitas); ++i) NovaNota(c, proximoNumero++);
    passo(c);
  }
  return std::chrono::duration<double>(Relogio::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int notas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 40;
  const int porLote = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 50) : 1;
  vizu::InicializarFundacao();
  vizu::FusoHorarioGlobal().SetModoDeteccao(vizu::tzFSC);

  std::string modelo = (fs::temp_directory_path() / "vizu-autorizacao-XXXXXX").string();
  if (::mkdtemp(modelo.data()) == nullptr) return 1;
  const std::string pasta = modelo;

  vizu::autoridade::TConfiguracao conf;
  const vizu::teste::PKITeste& pki = vizu::teste::Pki();
  conf.CertificadoServidor = pki.servidor.pem;
  conf.ChaveServidor = pki.servidor.chave;
  conf.CAClientes = pki.caPem;
  conf.PFXAssinatura = pki.autoridade.pfx;
  conf.SenhaAssinatura = vizu::teste::PKITeste::kSenha;
  vizu::autoridade::TAutoridadeLocal sefaz(conf);
  sefaz.Iniciar();
  const std::string tabela = "[NFe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.URL("/ws/NfeAutorizacao") +
                             "\nNfeRetAutorizacao_4.00=" + sefaz.URL("/ws/NfeRetAutorizacao") + "\n";
  sefaz.CarregarTabela(tabela);

  auto emitir = NovoComponente(tabela, pasta + "/emitir");
  auto assinar = NovoComponente(tabela, pasta + "/assinar");
  int numero = 1;
  int falhas = 0;
  auto soAssinar = [](vizu::TVIZuNFe& c) {
    c.NotasFiscais().Assinar();
    c.NotasFiscais().Validar();
  };
  auto caminhoTodo = [&](vizu::TVIZuNFe& c) {
    try {
      if (!c.Enviar(std::to_string(numero), false, false, false)) ++falhas;
      for (const auto& nota : c.NotasFiscais())
        if (!nota->Confirmada()) ++falhas;
    } catch (const std::exception& e) {
      ++falhas;
      std::fprintf(stderr, "falhou: %s\n", std::string(e.what()).substr(0, 200).c_str());
    }
  };

  // One warm-up of each, then the measured rounds.
  Rodada(porLote, porLote, numero, soAssinar, *assinar);
  Rodada(porLote, porLote, numero, caminhoTodo, *emitir);
  std::vector<double> tAssinar, tCaminho;
  for (int r = 0; r < rodadas; ++r) {
    tAssinar.push_back(Rodada(notas, porLote, numero, soAssinar, *assinar));
    tCaminho.push_back(Rodada(notas, porLote, numero, caminhoTodo, *emitir));
  }
  sefaz.Parar();

  const double a = Mediana(tAssinar), c = Mediana(tCaminho);
  std::printf("notes per round: %d, notes per batch: %d, rounds: %d (medians)\n", notas, porLote, rodadas);
  std::printf("%-46s %10.1f notes/s %9.2f ms/note\n", "sign + validate", notas / a, 1000 * a / notas);
  std::printf("%-46s %10.1f notes/s %9.2f ms/note\n", "sign + validate + send + follow up + save", notas / c,
              1000 * c / notas);
  std::printf("%-46s %10.2f x\n", "whole road / sign + validate", c / a);
  std::printf("requests served by the local authority: %zu\n", sefaz.TotalRegistros());
  fs::remove_all(pasta);
  if (falhas != 0) {
    std::fprintf(stderr, "%d notes not authorised\n", falhas);
    return 1;
  }
  return 0;
}
