// One HTTP/1.1 request as the loopback test servers read it (the plain
// server of the download tests and the TLS server of the web-service tests).
// Header-only, so that every test program can use it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vizu::teste {

namespace detalhe {

inline std::string Minusculas(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

inline std::string Aparar(const std::string& s) {
  auto i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return {};
  auto f = s.find_last_not_of(" \t\r\n");
  return s.substr(i, f - i + 1);
}

}  // namespace detalhe

struct RequisicaoHTTP {
  std::string Metodo;
  std::string Alvo;  // path and query as sent
  // In the order received, names as sent.
  std::vector<std::pair<std::string, std::string>> Cabecalhos;
  std::string Corpo;

  // Path without the query.
  std::string Caminho() const { return Alvo.substr(0, Alvo.find('?')); }
  // Position of a header among the received ones, the name compared
  // ignoring case; -1 when absent.
  int Posicao(const std::string& nome) const {
    for (std::size_t i = 0; i < Cabecalhos.size(); ++i)
      if (detalhe::Minusculas(Cabecalhos[i].first) == detalhe::Minusculas(nome)) return static_cast<int>(i);
    return -1;
  }
  bool TemCabecalho(const std::string& nome) const { return Posicao(nome) >= 0; }
  // The value of a header; "" when absent.
  std::string Cabecalho(const std::string& nome) const {
    int i = Posicao(nome);
    return i < 0 ? std::string() : Cabecalhos[static_cast<std::size_t>(i)].second;
  }
};

// Reads the head and the Content-Length body of one request. `ler` appends
// the next bytes it receives to its argument and returns false when there
// are none. False when the head did not arrive whole.
inline bool LerRequisicaoHTTP(const std::function<bool(std::string&)>& ler, RequisicaoHTTP& req) {
  std::string dados;
  std::size_t fimCab;
  while ((fimCab = dados.find("\r\n\r\n")) == std::string::npos)
    if (!ler(dados)) return false;
  std::string cab = dados.substr(0, fimCab);
  std::size_t pos = cab.find("\r\n");
  std::string linha1 = cab.substr(0, pos);
  auto e1 = linha1.find(' ');
  auto e2 = linha1.find(' ', e1 + 1);
  req.Metodo = linha1.substr(0, e1);
  req.Alvo = linha1.substr(e1 + 1, e2 - e1 - 1);
  while (pos != std::string::npos) {
    std::size_t inicio = pos + 2;
    pos = cab.find("\r\n", inicio);
    std::string l = cab.substr(inicio, pos == std::string::npos ? std::string::npos : pos - inicio);
    auto dp = l.find(':');
    if (dp != std::string::npos) req.Cabecalhos.emplace_back(l.substr(0, dp), detalhe::Aparar(l.substr(dp + 1)));
  }
  std::size_t tamanho = 0;
  std::string cl = req.Cabecalho("Content-Length");
  if (!cl.empty()) tamanho = std::stoul(cl);
  while (dados.size() < fimCab + 4 + tamanho)
    if (!ler(dados)) break;
  req.Corpo = dados.substr(fimCab + 4, tamanho);
  return true;
}

}  // namespace vizu::teste
