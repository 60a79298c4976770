// The local authority's reading of what a client sends: any service-address
// table, script text, headers and request body are taken or refused with a
// reply, never a crash.
//
// Input: request body, 0x00, Content-Type, 0x00, path, 0x00, table or script.
#include <ctime>
#include <exception>
#include <string>

#include "autoridade/VIZuAutoridadeServicos.h"
#include "fuzz/FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace vizu;
  using namespace vizu::autoridade;
  const auto partes = fuzz::Partes(fuzz::Texto(dados, tamanho), 4);

  try {
    LerTabelaServicos(partes[3]);
  } catch (const std::exception&) {
  }
  try {
    LerRoteiro(partes[3], "/nao/existe");
  } catch (const std::exception&) {
  }

  // The request on a fresh authority (no signing certificate: the replies
  // that carry a signature fail as exceptions).
  TServicos servicos("", "", "", [] { return std::time_t{1710082800}; });
  servicos.CarregarTabela(
      "[NFe_SP_H]\nNfeStatusServico_4.00=https://h/ws/status\nNfeAutorizacao_4.00=https://h/ws/aut\n"
      "NfeRetAutorizacao_4.00=https://h/ws/ret\nNfeConsultaProtocolo_4.00=https://h/ws/sit\n"
      "RecepcaoEvento_1.00=https://h/ws/evento\nNfeInutilizacao_4.00=https://h/ws/inut\n"
      "NfeConsultaCadastro_4.00=https://h/ws/cad\nNFeDistribuicaoDFe_1.01=https://h/ws/dist\n"
      "AdministrarCSCNFCe_1.00=https://h/ws/csc\n");
  TRegistro r;
  r.Metodo = "POST";
  r.Caminho = partes[2].empty() ? "/ws/status" : partes[2];
  r.Cabecalhos = {{"Content-Type", partes[1]}, {"SOAPAction", partes[1]}};
  r.Corpo = partes[0];
  try {
    servicos.Atender(r, servicos.ServicosDoCaminho(r.Caminho), "");
  } catch (const std::exception&) {
  }
  return 0;
}
