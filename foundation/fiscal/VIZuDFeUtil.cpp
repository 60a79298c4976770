#include "foundation/fiscal/VIZuDFeUtil.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"
#include "foundation/util/VIZuUtilXMLHTML.h"
#include "foundation/fiscal/fscAuxiliar.h"

namespace vizu {

namespace {

// ---- Random source ---------------------------------------------------------------

std::uint64_t BytesAleatoriosDoSistema() {
  std::uint64_t v = 0;
  auto* p = reinterpret_cast<unsigned char*>(&v);
  std::size_t lidos = 0;
  while (lidos < sizeof v) {
    ssize_t n = getrandom(p + lidos, sizeof v - lidos, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    lidos += static_cast<std::size_t>(n);
  }
  return v;
}

// Uniform in [0, limite) by rejection, without modulo bias.
std::uint64_t SortearDoSistema(std::uint64_t limite) {
  if (limite <= 1) return 0;
  const std::uint64_t teto = UINT64_MAX - UINT64_MAX % limite;
  std::uint64_t v;
  do v = BytesAleatoriosDoSistema();
  while (v >= teto);
  return v % limite;
}

GeradorAleatorio& GeradorAtual() {
  static GeradorAleatorio gerador;
  return gerador;
}

std::uint64_t Sortear(std::uint64_t limite) {
  const GeradorAleatorio& g = GeradorAtual();
  if (!g) return SortearDoSistema(limite);
  std::uint64_t v = g(limite);
  return limite == 0 ? 0 : v % limite;
}

// ---- Check digits ----------------------------------------------------------------

// The validator's modulo-11 check digit as a number.
int DigitoMod11(std::string_view digitos, int inicial, int final) {
  return std::stoi(DigitoModulo11(digitos, inicial, final));
}

int Digito(char c) { return c - '0'; }

int DoisDigitos(std::string_view s) { return Digito(s[0]) * 10 + Digito(s[1]); }

int AnoCorrenteDoisDigitos() {
  int a, m, d;
  DecodeDate(Now(), a, m, d);
  return a % 100;
}

}  // namespace

// ---- Access key ----------------------------------------------------------------

void DefinirGeradorAleatorio(GeradorAleatorio gerador) { GeradorAtual() = std::move(gerador); }

std::uint64_t NumeroAleatorio(std::uint64_t limite) { return Sortear(limite); }

int CodigoNumericoAleatorio(std::int64_t numero, int digitos) {
  if (digitos < 1 || digitos > 9)
    throw std::invalid_argument("CodigoNumericoAleatorio: digitos fora de 1..9");
  std::uint64_t limite = 9;
  for (int i = 1; i < digitos; ++i) limite = limite * 10 + 9;  // the text of n nines
  // A secure source repeats a forbidden code with negligible odds; the bound
  // only stops a broken generator from looping for ever.
  for (int tentativa = 0; tentativa < 1000; ++tentativa) {
    auto codigo = static_cast<std::int64_t>(Sortear(limite));
    if (CodigoNumericoPermitido(codigo, numero, digitos)) return static_cast<int>(codigo);
  }
  throw EVIZuDFeException("Não foi possível sortear um código numérico permitido para a chave de acesso");
}

std::string ComporChaveAcesso(int cUF, std::string_view cnpjCpf, int serie, TDateTime dataEmissao,
                              int numero, int tipoEmissao, int codigoNumerico, int modelo,
                              int digitoExtra) {
  // Any other code of 0 or below stands for "draw one": a negative code
  // must not end up as the forbidden 00000000. A note read with that code
  // keeps it, and so its key. With an extra digit the code has 7 digits,
  // and is drawn with 7 so that it is checked against the 7-digit forbidden
  // codes.
  const int digitosCodigo = digitoExtra == -1 ? 8 : 7;
  if (codigoNumerico == kCodigoNumericoLidoZero)
    codigoNumerico = 0;
  else if (codigoNumerico <= 0)
    codigoNumerico = CodigoNumericoAleatorio(numero, digitosCodigo);

  int ano, mes, dia;
  DecodeDate(DataHoraNaUF(cUF, dataEmissao), ano, mes, dia);
  std::string chave = ZerosAEsquerdaInt(cUF, 2) + NumeroComDigitos(ano % 100, 2) +
                      NumeroComDigitos(mes, 2) + ZerosAEsquerda(SomenteDigitos(cnpjCpf), 14) +
                      ZerosAEsquerdaInt(modelo, 2) + ZerosAEsquerdaInt(serie, 3) +
                      ZerosAEsquerdaInt(numero, 9) + ZerosAEsquerdaInt(tipoEmissao, 1);
  if (digitoExtra == -1)
    chave += ZerosAEsquerdaInt(codigoNumerico, 8);
  else
    chave += ZerosAEsquerdaInt(digitoExtra, 1) + ZerosAEsquerdaInt(codigoNumerico, 7);
  chave += DigitoModulo11(chave, 2, 9);
  return chave;
}

std::string ChaveAcessoFormatada(std::string_view chave) {
  std::string d = SomenteDigitos(chave);
  std::string r;
  for (std::size_t i = 0; i < d.size(); i += 4) r += d.substr(i, 4) + " ";
  return Aparar(r);
}

std::string NumeroDocumentoFormatado(std::string_view numero) {
  std::string z = ZerosAEsquerda(numero, 9);
  return Copiar(z, 1, 3) + "." + Copiar(z, 4, 3) + "." + Copiar(z, 7, 3);
}

// ---- Item registrations -----------------------------------------------------------

bool RegistroExportacaoValido(std::string_view nRE) {
  if (nRE.empty() || nRE == "000000000000") return true;
  if (nRE.size() != 12 || !EhNumerico(nRE)) return false;
  int yy = AnoCorrenteDoisDigitos();
  int ano = DoisDigitos(nRE.substr(0, 2));
  int sequencia = Digito(nRE[9]) * 100 + Digito(nRE[10]) * 10 + Digito(nRE[11]);
  return ano >= yy - 1 && ano <= yy + 1 && sequencia >= 1 && sequencia <= 999;
}

bool AtoDrawbackValido(std::string_view nDraw) {
  std::string d = SomenteDigitos(nDraw);
  if (d.size() == 11) d = d.substr(2);
  if (d.size() != 9) return false;
  int yy = AnoCorrenteDoisDigitos();
  int ano = DoisDigitos(d);
  if (ano < yy - 2 || ano > yy + 2) return false;
  return Digito(d[8]) == DigitoMod11(std::string_view(d).substr(0, 8), 2, 9);
}

bool NumeroRECOPIValido(std::string_view numero) {
  std::string d = SomenteDigitos(numero);
  if (d.size() != 20) return false;
  std::string_view v(d);
  return Digito(d[18]) == DigitoMod11(v.substr(0, 18), 1, 18) &&
         Digito(d[19]) == DigitoMod11(v.substr(0, 19), 1, 19);
}

bool CodigoNVEValido(std::string_view codigo) {
  if (codigo.size() != 6) return false;
  auto letra = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  return letra(codigo[0]) && letra(codigo[1]) && EhNumerico(codigo.substr(2));
}

// ---- XML helpers -----------------------------------------------------------------

bool XmlAssinado(std::string_view xml) {
  return MinusculasASCII(xml).find("<signature") != std::string::npos;
}

std::string ValorAtributoId(std::string_view xml, std::string_view elemento,
                            std::string_view atributo) {
  if (atributo.empty()) atributo = "Id";
  int inicio = 1;
  if (!elemento.empty()) {
    inicio = Posicao("<" + std::string(elemento), xml);
    if (inicio == 0) return {};
  }
  int p = Posicao(std::string(atributo) + "=", xml, inicio);
  if (p == 0) return {};
  int aspas1 = Posicao("\"", xml, p + 2);
  if (aspas1 == 0) throw EVIZuDFeException("Não encontrei inicio do URI: aspas inicial");
  int aspas2 = Posicao("\"", xml, aspas1 + 1);
  if (aspas2 == 0) throw EVIZuDFeException("Não encontrei inicio do URI: aspas final");
  return Copiar(xml, aspas1 + 1, aspas2 - aspas1 - 1);
}

std::string EnvolverComNamespace(std::string_view xml, std::string_view elemento,
                                 std::string_view ns) {
  std::string declaracao = DeclaracaoXml(xml);
  std::string resultado;
  const std::string abertura = "<" + std::string(elemento) + " xmlns";
  const std::string fechamento = "</" + std::string(elemento) + ">";
  std::size_t ini = xml.find(abertura);
  std::size_t fim = ini == std::string_view::npos ? ini : xml.find(fechamento, ini);
  if (fim != std::string_view::npos) {
    resultado = std::string(xml.substr(ini, fim + fechamento.size() - ini));
  } else {
    std::string conteudo = ConteudoDaTag(xml, elemento);
    if (!conteudo.empty())
      resultado = "<" + std::string(elemento) + " xmlns=\"" + std::string(ns) + "\">" + conteudo +
                  fechamento;
  }
  return resultado.empty() ? resultado : declaracao + resultado;
}

std::string HashSHA1Base64(std::string_view texto1, std::string_view texto2) {
  AnsiString bytes = TextoParaAnsi(texto1) + TextoParaAnsi(texto2);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char base64[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(base64, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(n));
}

// ---- Current time -------------------------------------------------------------------

namespace {

// The computer's time `agora` moved to the zone of offset `fuso` ("-03:00").
// A text that is no offset gives nothing to move to: the computer's time
// rather than a shift by a meaningless amount.
TDateTime MovidaAoFuso(TDateTime agora, const std::string& fuso) {
  if (!EhDesignadorDeFuso(fuso) || fuso.size() != 6) return agora;
  TDateTime utc = DataHoraParaUTC(agora, FusoHorarioSistema());
  return IncMinute(utc, -MinutosAteUTC(fuso));
}

}  // namespace

TDateTime DataHoraAtualNaUF(std::string_view uf) {
  const TDateTime agora = Now();
  return MovidaAoFuso(agora, FusoHorarioTabelaUF(uf, agora));
}

TDateTime DataHoraAtualNaUF(const IVIZuDFeConfiguracaoLeitura& componente) {
  TDateTime agora = Now();
  const TTimeZoneConf& conf = componente.TimeZoneConf();
  if (conf.ModoDeteccao() == tzSistema) return agora;
  // The shared setting is read by documents being written on any thread:
  // it is written under its lock, and only when it really changes.
  DefinirFusoHorarioGlobal(conf);
  // The offset by the component's own setting, which is what was copied,
  // whatever another thread copies meanwhile.
  return DataHoraNaUF(componente, agora);
}

TDateTime DataHoraNaUF(const IVIZuDFeConfiguracaoLeitura& componente, TDateTime agora) {
  const TTimeZoneConf& conf = componente.TimeZoneConf();
  if (conf.ModoDeteccao() == tzSistema) return agora;
  // (a manual setting copied without its offset keeps the computer's time)
  return MovidaAoFuso(agora, conf.ModoDeteccao() == tzManual ? conf.TimeZoneStr()
                                                            : FusoHorarioTabelaUF(componente.UF(), agora));
}

}  // namespace vizu
