// Reading time of the event and protocol-query reply readers by number of
// events (not run by the tests): benchmark_leitor_mensagens [rounds]
//
// Reads a retEnvEvento with 1, 100 and 2000 answers and a retConsSitNFe
// with as many event documents, and prints the best time of several rounds
// per size with the time per event. The reading should grow linearly: the
// time per event stays flat from 100 to 2000 events.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/base/VIZuInicializacao.h"
#include "webservices/messages/fscRetConsSitNFe.h"
#include "webservices/messages/fscRetEnvEventoNFe.h"

namespace {

// The same key goes into every reply and event, so only the numbered fields differ in size.
const std::string kChave = "35240111222333000181550010000000011123456788";

std::string Resposta(int n) {
  // The Id grows with n (1000 + n), nSeqEvento cycles 1 to 20 (n = 20 gives 1), and &apos; makes
  // the reader decode an entity in every reply.
  return "<retEvento versao=\"1.00\"><infEvento Id=\"ID13524000000" + std::to_string(1000 + n) +
         "\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento "
         "registrado d&apos;agora</xMotivo><chNFe>" + kChave + "</chNFe><tpEvento>110110</tpEvento>"
         "<nSeqEvento>" + std::to_string(n % 20 + 1) + "</nSeqEvento><dhRegEvento>2024-01-15T11:00:05-03:00"
         "</dhRegEvento><nProt>135240000000002</nProt><chNFePend>" + kChave + "</chNFePend></infEvento></retEvento>";
}

std::string Evento(int n) {
  // A signed event followed by its reply Resposta(n); only xCorrecao and the reply differ between
  // events.
  return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110110" + kChave + "01\">"
         "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + kChave + "</chNFe>"
         "<dhEvento>2024-01-15T11:00:00-03:00</dhEvento><tpEvento>110110</tpEvento><nSeqEvento>1</nSeqEvento>"
         "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Carta de Correcao</descEvento>"
         "<xCorrecao>Correcao numero " + std::to_string(n) + "</xCorrecao></detEvento></infEvento>"
         "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#ID\">"
         "<DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
         "</Signature></evento>" + Resposta(n) + "</procEventoNFe>";
}

// Best time in milliseconds; a read that returns false ends the process, so only correct reads are
// timed.
double Melhor(int rodadas, const std::function<bool()>& ler) {
  double melhor = 1e300;
  for (int r = 0; r < rodadas; ++r) {
    const auto inicio = std::chrono::steady_clock::now();
    if (!ler()) {
      std::fprintf(stderr, "leitura errada\n");
      std::exit(1);
    }
    const auto fim = std::chrono::steady_clock::now();
    melhor = std::min(melhor, std::chrono::duration<double, std::milli>(fim - inicio).count());
  }
  return melhor;
}

}  // namespace

int main(int argc, char** argv) {
  vizu::InicializarFundacao();
  const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

  std::printf("%-14s %8s %10s %12s %15s\n", "resposta", "eventos", "bytes", "melhor (ms)", "por evento (us)");
  for (int n : {1, 100, 2000}) {
    // The header, then n replies appended in the loop, and the closing tag after it.
    std::string lote = "<retEnvEvento versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                       "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote processado</xMotivo>";
    std::string consulta = "<retConsSitNFe versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>101"
                           "</cStat><xMotivo>Cancelada</xMotivo><cUF>35</cUF><dhRecbto>2024-01-20T09:00:00-03:00"
                           "</dhRecbto><chNFe>" + kChave + "</chNFe>";
    for (int i = 0; i < n; ++i) {
      lote += Resposta(i);
      consulta += Evento(i);
    }
    lote += "</retEnvEvento>";
    consulta += "</retConsSitNFe>";

    const double tLote = Melhor(rodadas, [&] {
      // A new reader every round, checked to hold exactly n replies.
      vizu::TRetEventoNFe r;
      r.Leitor.Arquivo = lote;
      return r.LerXml() && r.retEvento.Count() == n;
    });
    // Milliseconds times 1000 divided by n: 20 ms for 2000 events gives 10 us per event.
    std::printf("%-14s %8d %10zu %12.3f %15.2f\n", "retEnvEvento", n, lote.size(), tLote, tLote * 1000.0 / n);
    const double tConsulta = Melhor(rodadas, [&] {
      vizu::TRetConsSitNFe r;
      r.Leitor.Arquivo = consulta;
      return r.LerXml() && r.procEventoNFe.Count() == n;
    });
    std::printf("%-14s %8d %10zu %12.3f %15.2f\n", "retConsSitNFe", n, consulta.size(), tConsulta,
                tConsulta * 1000.0 / n);
  }
  vizu::FinalizarFundacao();
  return 0;
}
