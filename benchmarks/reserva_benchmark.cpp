// Milliseconds to take a note's number (ReservarNumeroNota: the claim of a
// number nobody holds, else the issuer's counter advanced and the number's
// row written) on one database, one workstation, no contention (not run by
// the tests):
//
//   benchmark_reserva <sqlite:FILE | pg:SOCKET_FOLDER:DATABASE> [numbers=500]
//
// A PostgreSQL database must exist and be reachable as the user "vizu"; the
// tables are created on first use, as the program does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "app/data/UDados.h"
#include "app/data/UPrimeiroUso.h"
#include "app/fiscal/UNumeracaoNFe.h"
#include "foundation/tables/VIZuIBGE.h"

int main(int argc, char** argv) {
  using namespace vizu;
  if (argc < 2) {
    std::fprintf(stderr, "uso: benchmark_reserva <sqlite:ARQUIVO | pg:PASTA_SOCKET:BANCO> [números=500]\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::string texto = argv[1];
  const int quantos = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
  TParametrosConexao p;
  if (texto.rfind("sqlite:", 0) == 0) {
    p.tipo = TTipoConexao::Embutida;
    p.arquivo = QString::fromStdString(texto.substr(7));
  } else if (texto.rfind("pg:", 0) == 0 && texto.find(':', 3) != std::string::npos) {
    const std::size_t dois = texto.find(':', 3);
    p.tipo = TTipoConexao::ServidorLocal;
    p.servidor = QString::fromStdString(texto.substr(3, dois - 3));
    p.banco = QString::fromStdString(texto.substr(dois + 1));
    p.usuario = "vizu";
  } else {
    std::fprintf(stderr, "conexão não reconhecida: %s\n", texto.c_str());
    return 2;
  }
  const std::string raiz = QCoreApplication::applicationDirPath().toStdString() + "/reserva-benchmark/";
  TVIZuIBGE ibge;
  ibge.PastaCache = raiz;
  ibge.URLServico = "http://127.0.0.1:1";
  TOpcoesDados opcoes;
  opcoes.raiz = raiz;
  opcoes.ibge = &ibge;
  TDados dados(p, opcoes);
  TNovoEmitente e;
  e.cnpj = "11222333000181";
  e.nome = "LOJA";
  e.uf = "SP";
  TNumeracaoNota n;
  n.codigoEmitente = CriarEmitente(dados, e);
  n.cnpjEmitente = e.cnpj;
  n.ambiente = "2";
  n.estacao = "BENCHMARK";

  std::vector<double> ms;
  for (int i = 0; i < quantos + 20; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const TNotaReservada nota = ReservarNumeroNota(dados, n);
    const double d = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (i >= 20) ms.push_back(d);  // the first ones warm the caches
    // Stored, as the screen does, so the next one takes a new number.
    TConsulta q(dados, "update VendaNfe set Status=1 where id=:P0");
    q.SetParametro(0, nota.id);
    q.Executar();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%s: %d numbers, median %.2f ms, 90th percentile %.2f ms\n", p.tipo == TTipoConexao::Embutida ? "SQLite" : "PostgreSQL",
              quantos, ms[ms.size() / 2], ms[ms.size() * 9 / 10]);
  return 0;
}
