// Code 128 subset C encoder of our own and the QR code through libqrencode.
// Code 128 patterns are the published bar/space widths of the 107 symbols.
#include "danfe/VIZuCodigoBarras.h"

#include <qrencode.h>

#include <array>
#include <memory>

#include "danfe/VIZuRelatorio.h"

namespace vizu::relatorio {

namespace {

// Bar, space, bar, space, bar, space widths of each symbol value (0..105);
// the stop symbol (106) has a seventh bar.
constexpr std::array<const char*, 107> kPadroes = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Symbol value of the subset-C start character. It leads every symbol built by ValoresCode128C and
// also seeds Verificador's sum, where it weighs 1.
constexpr int kInicioC = 105;
constexpr int kParada = 106;

// Each pair of digits becomes one value from 0 to 99, so "0123" gives {1, 23}. The length is
// checked before the loop, which is what makes digitos[i + 1] always readable.
std::vector<int> ValoresDosDados(std::string_view digitos) {
  if (digitos.empty() || digitos.size() % 2 != 0)
    throw ERelatorio("Code 128 C exige um número par de dígitos: \"" + std::string(digitos) +
                     "\"");
  std::vector<int> valores;
  valores.reserve(digitos.size() / 2);
  for (std::size_t i = 0; i < digitos.size(); i += 2) {
    const char a = digitos[i], b = digitos[i + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9')
      throw ERelatorio("Code 128 C aceita apenas dígitos: \"" + std::string(digitos) + "\"");
    valores.push_back((a - '0') * 10 + (b - '0'));
  }
  return valores;
}

// Adds the start value to each data value times its position counted from 1, then takes the result
// modulo 103. For {1, 23}: 105 + 1×1 + 2×23 = 152, and 152 mod 103 = 49.
int Verificador(const std::vector<int>& dados) {
  long soma = kInicioC;
  for (std::size_t i = 0; i < dados.size(); ++i) soma += static_cast<long>(i + 1) * dados[i];
  return static_cast<int>(soma % 103);
}

}  // namespace

int DigitoCode128C(std::string_view digitos) { return Verificador(ValoresDosDados(digitos)); }

std::vector<int> ValoresCode128C(std::string_view digitos) {
  const std::vector<int> dados = ValoresDosDados(digitos);
  std::vector<int> valores;
  valores.reserve(dados.size() + 3);
  valores.push_back(kInicioC);
  valores.insert(valores.end(), dados.begin(), dados.end());
  valores.push_back(Verificador(dados));
  valores.push_back(kParada);
  return valores;
}

// Widths come from kPadroes, indexed by each symbol value from start to stop. "0123" has five
// values (start, 1, 23, check, stop): four give six widths and the stop gives seven, 31 widths in
// all.
std::vector<int> ModulosCode128C(std::string_view digitos) {
  std::vector<int> larguras;
  for (int v : ValoresCode128C(digitos))
    for (const char* p = kPadroes[static_cast<std::size_t>(v)]; *p; ++p) larguras.push_back(*p - '0');
  return larguras;
}

TMatrizQR CodificarQR(std::string_view texto, int margem) {
  struct Liberar {
    void operator()(QRcode* q) const { QRcode_free(q); }
  };
  const std::string copia(texto);  // libqrencode wants a terminated string
  // Version 0 lets libqrencode pick the smallest symbol that holds the bytes at level L.
  std::unique_ptr<QRcode, Liberar> qr(
      QRcode_encodeData(static_cast<int>(copia.size()),
                        reinterpret_cast<const unsigned char*>(copia.data()), 0, QR_ECLEVEL_L));
  // The library returns null when it cannot encode the data, for instance when there are more
  // bytes than level L holds at any version.
  if (!qr) throw ERelatorio("Não foi possível gerar o QR Code do texto informado");
  if (margem < 0) margem = 0;
  TMatrizQR m;
  // The quiet zone is added on both sides, so a 21-module symbol with margem 1 gives lado 23.
  m.lado = qr->width + 2 * margem;
  m.modulos.assign(static_cast<std::size_t>(m.lado) * static_cast<std::size_t>(m.lado), false);
  // Only bit 0 of each libqrencode byte marks a dark module; the other bits describe the module's
  // role and are ignored here.
  for (int y = 0; y < qr->width; ++y)
    for (int x = 0; x < qr->width; ++x)
      if (qr->data[y * qr->width + x] & 1)
        m.modulos[static_cast<std::size_t>((y + margem) * m.lado + x + margem)] = true;
  return m;
}

}  // namespace vizu::relatorio
