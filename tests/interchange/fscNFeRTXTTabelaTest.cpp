// The record table against the TXT layout table it shares the records
// with: every row's tag stands in a layout line of its record (the table's
// or a later revision's) in some version the row reads in (a misspelt tag would read empty forever), and
// every record of every layout is either read or a bare group line.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "document/fscLayoutTXT.h"
#include "foundation/util/VIZuUtilStrings.h"
#include "interchange/fscNFeRTXTRegistros.h"

namespace vizu {
namespace {

using rtxt::TVersaoCampo;

struct TVersao {
  const char* texto;
  double valor;
};
constexpr TVersao kVersoes[] = {{"1.10", 1.10}, {"2.00", 2.00}, {"3.10", 3.10}, {"4.00", 4.00}};

bool Le(TVersaoCampo quando, double v) {
  switch (quando) {
    case TVersaoCampo::Antes310: return v < 3.10;
    case TVersaoCampo::Desde310: return v >= 3.10;
    case TVersaoCampo::Antes400: return v < 4.00;
    case TVersaoCampo::Desde400: return v >= 4.00;
    case TVersaoCampo::Todas: break;
  }
  return true;
}

// The lines of a layout from the record id on, then those that the later
// revisions of the version give some of its records.
ListaDeTextos Registros(const std::string& versao) {
  ListaDeTextos r;
  for (const std::string& linha : DividirTexto(U'\n', ObterLayoutTXT(versao))) {
    const std::string resto = Aparar(linha.substr(linha.find('>') + 1));
    if (!resto.empty()) r.push_back(resto);
  }
  for (std::string_view linha : rtxt::LinhasDasRevisoes(versao))
    r.push_back(MaiusculasASCII(linha));
  return r;
}

// The layout lines of a record id in a version, the revisions' included,
// one after the other; "" if none.
std::string LinhaDoLeiaute(const std::string& versao, std::string id) {
  static const std::map<std::string, ListaDeTextos> leiautes = [] {
    std::map<std::string, ListaDeTextos> m;
    for (const TVersao& v : kVersoes) m[v.texto] = Registros(v.texto);
    return m;
  }();
  if (id == "LA1") id = "LA11";
  if (id == "UA03") id = "UA3";
  std::string linhas;
  for (const std::string& linha : leiautes.at(versao))
    if (linha.starts_with(id + "|")) linhas += linha + "\n";
  return linhas;
}

TEST(NFeRTXTTabela, CadaCampoExisteNoLeiauteDeAlgumaVersao) {
  // Rows kept for files that carry more than the layout: the issuer's tax id
  // in C and the base of a quantity-based COFINS in S03.
  const std::set<std::string> foraDoLeiaute = {"C CNPJ", "C CPF", "S03 vBC"};
  for (const rtxt::TRegraRegistro& regra : rtxt::TabelaRegistros()) {
    for (const rtxt::TRegraCampo& campo : regra.campos) {
      bool achou = false;
      for (std::string_view id : regra.ids)
        for (const TVersao& v : kVersoes)
          if (Le(campo.versao, v.valor) &&
              LinhaDoLeiaute(v.texto, std::string(id))
                      .find("|" + MaiusculasASCII(campo.tag) + "\xC2\xA8") != std::string::npos)
            achou = true;
      const std::string nome = std::string(regra.ids.front()) + " " + std::string(campo.tag);
      EXPECT_EQ(achou, !foraDoLeiaute.contains(nome)) << nome;
    }
  }
}

TEST(NFeRTXTTabela, CadaRegistroDoLeiauteEhLidoOuEhLinhaDeGrupo) {
  std::set<std::string> lidos;
  for (const rtxt::TRegraRegistro& regra : rtxt::TabelaRegistros())
    for (std::string_view id : regra.ids) lidos.insert(std::string(id));
  // Lines that open a group or the file and carry no field of the document.
  const std::set<std::string> grupos = {"NOTA FISCAL", "A", "N", "Q", "S", "W", "Y", "YA"};
  for (const TVersao& v : kVersoes) {
    for (const std::string& resto : Registros(v.texto)) {
      const std::string id = resto.substr(0, resto.find('|'));
      EXPECT_TRUE(lidos.contains(id) || grupos.contains(id)) << v.texto << " " << id;
    }
  }
}

}  // namespace
}  // namespace vizu
