// vizu-autoridade-local: the local tax authority as a program, for tests that
// run it as a child process and for manual runs. It prints the port it
// listens on as the first line of its output (with --porta-consulta-cnpj,
// the CNPJ registry's port as the second) and serves until SIGTERM or
// SIGINT. With --registros its folder holds the records and what the
// authority knows (lots, notes, protocols, counters), so a program started
// again on the same folder, even after being killed, goes on where the last
// one stopped. Usage: see Uso() below and the header of VIZuAutoridadeLocal.h.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "autoridade/VIZuAutoridadeLocal.h"
#include "foundation/base/VIZuInicializacao.h"

namespace {

const char* const kUso =
    "uso: vizu-autoridade-local --certificado SERVIDOR.pem --chave SERVIDOR.key --ca-clientes AC.pem\n"
    "                           --assinatura AUTORIDADE.pfx [--senha-arquivo ARQUIVO]\n"
    "                           [--tabela TABELA.ini] [--roteiros PASTA] [--registros PASTA]\n"
    "                           [--schemas PASTA] [--porta N] [--relogio SEGUNDOS]\n"
    "                           [--porta-consulta-cnpj N] [--tmed SEGUNDOS] [--exigir-tmed]\n"
    "A senha do PFX de assinatura vem do arquivo indicado ou da variável VIZU_AUTORIDADE_SENHA.\n"
    "A primeira linha da saída é a porta escolhida (--porta 0, o padrão, escolhe uma livre).\n"
    "--registros: a pasta dos registros e do estado da autoridade (lotes, notas, protocolos,\n"
    "contadores); outra execução na mesma pasta continua de onde esta parou.\n"
    "--relogio: o relógio parado nesse instante (segundos UTC desde 1970), para testes.\n"
    "--tmed: o tempo médio (tMed, segundos) que cada recibo anuncia (0, o padrão: o lote é decidido na hora).\n"
    "--exigir-tmed: a consulta de um recibo antes do seu tMed responde 656 (consumo indevido).\n"
    "--porta-consulta-cnpj: serve também a consulta pública de CNPJ da demonstração (GET /v1/cnpj/N,\n"
    "HTTPS sem certificado do cliente) nessa porta (0: uma livre), escrita na segunda linha da saída.\n"
    "       vizu-autoridade-local --diagnostico\n"
    "mostra o formato regional e os eventos de NF-e reconhecidos, e termina.\n";

int Uso(const std::string& erro) {
  if (!erro.empty()) std::cerr << "vizu-autoridade-local: " << erro << "\n";
  std::cerr << kUso;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vizu::autoridade;
  // Before anything else reads a date, a number or an event code.
  const vizu::TFundacaoIniciada fundacao;
  TConfiguracao c;
  std::string arquivoSenha;
  for (int i = 1; i < argc; ++i) {
    const std::string opcao = argv[i];
    if (opcao == "--ajuda" || opcao == "--help") {
      std::cout << kUso;
      return 0;
    }
    if (opcao == "--diagnostico") {
      std::cout << vizu::DiagnosticoDaFundacao();
      return 0;
    }
    if (opcao == "--exigir-tmed") {
      c.ExigirTMed = true;
      continue;
    }
    if (i + 1 >= argc) return Uso("falta o valor de " + opcao);
    const std::string valor = argv[++i];
    if (opcao == "--certificado") c.CertificadoServidor = valor;
    else if (opcao == "--chave") c.ChaveServidor = valor;
    else if (opcao == "--ca-clientes") c.CAClientes = valor;
    else if (opcao == "--assinatura") c.PFXAssinatura = valor;
    else if (opcao == "--senha-arquivo") arquivoSenha = valor;
    else if (opcao == "--tabela") c.ArquivoTabela = valor;
    else if (opcao == "--roteiros") c.PastaRoteiros = valor;
    else if (opcao == "--registros") c.PastaRegistros = valor;
    else if (opcao == "--schemas") c.PastaSchemas = valor;
    else if (opcao == "--relogio") {
      char* fim = nullptr;
      const long long t = std::strtoll(valor.c_str(), &fim, 10);
      if (valor.empty() || *fim != '\0' || t < 0) return Uso("relógio inválido: " + valor);
      c.Relogio = [t] { return static_cast<std::time_t>(t); };
    } else if (opcao == "--tmed") {
      char* fim = nullptr;
      const long t = std::strtol(valor.c_str(), &fim, 10);
      if (valor.empty() || *fim != '\0' || t < 0 || t > 9999) return Uso("tmed inválido: " + valor);
      c.TMed = static_cast<int>(t);
    } else if (opcao == "--porta" || opcao == "--porta-consulta-cnpj") {
      char* fim = nullptr;
      const long p = std::strtol(valor.c_str(), &fim, 10);
      if (valor.empty() || *fim != '\0' || p < 0 || p > 65535) return Uso("porta inválida: " + valor);
      (opcao == "--porta" ? c.Porta : c.PortaConsultaCNPJ) = static_cast<int>(p);
    } else {
      return Uso("opção desconhecida: " + opcao);
    }
  }
  if (c.CertificadoServidor.empty() || c.ChaveServidor.empty() || c.CAClientes.empty() || c.PFXAssinatura.empty())
    return Uso("faltam --certificado, --chave, --ca-clientes ou --assinatura");
  // The password never goes on the command line, where every user sees it.
  if (!arquivoSenha.empty()) {
    std::ifstream f(arquivoSenha, std::ios::binary);
    if (!f) return Uso("arquivo de senha ilegível: " + arquivoSenha);
    c.SenhaAssinatura.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    while (!c.SenhaAssinatura.empty() && (c.SenhaAssinatura.back() == '\n' || c.SenhaAssinatura.back() == '\r'))
      c.SenhaAssinatura.pop_back();
  } else if (const char* s = std::getenv("VIZU_AUTORIDADE_SENHA")) {
    c.SenhaAssinatura = s;
  }

  // The stop signals are taken by sigwait below; every thread inherits the
  // mask, so none of them is interrupted by them.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  TAutoridadeLocal autoridade(std::move(c));
  try {
    autoridade.Iniciar();
  } catch (const std::exception& e) {
    std::cerr << "vizu-autoridade-local: " << e.what() << "\n";
    return 1;
  }
  std::printf("%d\n", autoridade.Porta());
  if (autoridade.PortaConsultaCNPJ() > 0) std::printf("%d\n", autoridade.PortaConsultaCNPJ());
  std::fflush(stdout);
  int sinal = 0;
  sigwait(&sinais, &sinal);
  autoridade.Parar();
  return 0;
}
