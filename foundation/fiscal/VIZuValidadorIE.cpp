// State registration (Inscrição Estadual): one table-driven engine over a
// record per state (and per form, for the states that have two).
#include <array>
#include <string>
#include <string_view>
#include <vector>
#include <initializer_list>

#include "foundation/util/VIZuUtilStrings.h"
#include "foundation/fiscal/VIZuValidador.h"

namespace vizu {

namespace {

// Longest registration handled. Each registration is left-padded with blanks to this width, and
// every pattern and every weight row covers these 14 positions.
constexpr int kPosicoes = 14;

// Weight rows; column 1 (index 0) weighs the last character of the
// registration, column 14 the fourteenth from the right.
constexpr int kPesos[14][kPosicoes] = {
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},     // 1
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5},     // 2
    {2, 0, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6},     // 3
    {0, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0},     // 4
    {0, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0, 0},     // 5
    {0, 2, 3, 4, 5, 6, 7, 0, 0, 8, 9, 0, 0, 0},     // 6
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5},     // 7
    {0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7, 8},     // 8
    {0, 0, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5, 6, 7},     // 9
    {0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 1, 2, 1, 0},     // 10
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, 3, 0},   // 11
    {0, 0, 0, 0, 10, 8, 7, 6, 5, 4, 3, 1, 0, 0},    // 12
    {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 0, 0},    // 13
    {0, 0, 2, 3, 4, 5, 6, 7, 8, 3, 4, 5, 6, 7},     // 14
};

// One state's (or form's) rule. Positions are written from the left,
// separated by blanks: "d" any digit, "X"/"Y" the digits checked by the first
// and the second computation, anything else a literal pattern entry (one
// character, a range "1-9" or a list "1,7,8,9").
// Rotation letters: A adds the tens of every product, B multiplies the sum
// by 10, C adds 5 + 4 x (value for 11); E takes modulo - remainder as the
// digit (without E the remainder itself); D marks a rotation without E.
struct RegistroIE {
  // Expected length. It is 0 in the empty record returned for a UF without a rule, so the size
  // check then reports "Esperado 0".
  int tamanho = 0;
  std::string_view posicoes;
  // Rotation letters of the first computation. Only the first of A, B or C found is applied, and E
  // is tested separately, so "BD" multiplies the sum by 10 and keeps the plain remainder.
  std::string_view rotacaoX = "E";
  int moduloX = 11;
  // 1-based row of kPesos. The weights alone decide which characters enter the sum, so a zero
  // weight at Y's column keeps Y out of X's computation.
  int linhaX = 1;
  std::string_view rotacaoY;
  int moduloY = 0;
  int linhaY = 0;  // 0: no second check digit
  // Digits used when a computation yields 10 or 11. Both default to 0. valor11 also sets how much
  // rotation C adds.
  int valor10 = 0;
  int valor11 = 0;
};

// Positional builder so each state's rule fits on one line in RegistroDaUF. Trailing arguments
// left out keep linhaY at 0, which switches the second computation off.
RegistroIE Registro(int tamanho, std::string_view posicoes, std::string_view rotX, int modX,
                    int linhaX, std::string_view rotY = "", int modY = 0, int linhaY = 0,
                    int valor10 = 0, int valor11 = 0) {
  RegistroIE r;
  r.tamanho = tamanho;
  r.posicoes = posicoes;
  r.rotacaoX = rotX;
  r.moduloX = modX;
  r.linhaX = linhaX;
  r.rotacaoY = rotY;
  r.moduloY = modY;
  r.linhaY = linhaY;
  r.valor10 = valor10;
  r.valor11 = valor11;
  return r;
}

// The record of the UF for the registration r (form chosen by r's length
// before any completion, or for SP by its first character). A UF without a
// record (EX) gives length 0.
RegistroIE RegistroDaUF(std::string_view uf, std::string_view r) {
  // Raw length, taken before the BA and MT completion and before AjustarTamanho. AC, PE, RN, RO
  // and TO pick their form from it, so a 10-character AC number gets the 13-character form.
  const std::size_t n = r.size();
  if (uf == "AC")
    return n == 9 ? Registro(9, "0 1 d d d d d d X", "E", 11, 1)
                  : Registro(13, "0 1 d d d d d d d d d X Y", "E", 11, 2, "E", 11, 1);
  if (uf == "AL") return Registro(9, "2 4 d d d d d d X", "BD", 11, 1);
  if (uf == "AP") return Registro(9, "0 3 d d d d d d X", "CE", 11, 1);
  if (uf == "AM") return Registro(9, "d d d d d d d d X", "E", 11, 1);
  if (uf == "BA") return Registro(9, "d d d d d d d Y X", "E", 11, 2, "E", 11, 3);
  if (uf == "CE") return Registro(9, "0 d d d d d d d X", "E", 11, 1);
  if (uf == "DF") return Registro(13, "0 7,8 d d d d d d d d d X Y", "E", 11, 2, "E", 11, 1);
  if (uf == "ES") return Registro(9, "d d d d d d d d X", "E", 11, 1);
  if (uf == "GO") return Registro(9, "1,2 d d d d d d d X", "E", 11, 1);
  if (uf == "MA") return Registro(9, "1 2 d d d d d d X", "E", 11, 1);
  if (uf == "MT") return Registro(11, "d d d d d d d d d d X", "E", 11, 1);
  if (uf == "MS") return Registro(9, "2 8 d d d d d d X", "E", 11, 1);
  if (uf == "MG") return Registro(13, "d d d d d d d d d d d X Y", "AE", 10, 10, "E", 11, 11);
  if (uf == "PA") return Registro(9, "1 5 d d d d d d X", "E", 11, 1);
  if (uf == "PB") return Registro(9, "1 6 d d d d d d X", "E", 11, 1);
  if (uf == "PR") return Registro(10, "d d d d d d d d X Y", "E", 11, 9, "E", 11, 8);
  if (uf == "PE")
    return n == 14 ? Registro(14, "1 8 1-9 d d d d d d d d d d X", "E", 11, 7, "", 0, 0, 0, 1)
                   : Registro(9, "d d d d d d d X Y", "E", 11, 14, "E", 11, 7);
  if (uf == "PI") return Registro(9, "1 9 d d d d d d X", "E", 11, 1);
  if (uf == "RJ") return Registro(8, "1,7,8,9 d d d d d d X", "E", 11, 8);
  if (uf == "RN")
    return n == 9 ? Registro(9, "2 0 d d d d d d X", "BD", 11, 1)
                  : Registro(10, "2 0 d d d d d d d X", "BD", 11, 11);
  if (uf == "RS") return Registro(10, "d d d d d d d d d X", "E", 11, 1);
  if (uf == "RO")
    return n == 9 ? Registro(9, "1-9 d d d d d d d X", "E", 11, 4, "", 0, 0, 0, 1)
                  : Registro(14, "d d d d d d d d d d d d d X", "E", 11, 1, "", 0, 0, 0, 1);
  if (uf == "RR") return Registro(9, "2 4 d d d d d d X", "D", 9, 5);
  if (uf == "SC" || uf == "SE") return Registro(9, "d d d d d d d d X", "E", 11, 1);
  // Rural registrations starting with 'P' have one check digit, X in the tenth position. The other
  // form has X ninth and Y last. In both forms X is followed by further digits.
  if (uf == "SP")
    return !r.empty() && r[0] == 'P'
               ? Registro(13, "P d d d d d d d d X d d d", "D", 11, 12)
               : Registro(12, "d d d d d d d d X d d Y", "D", 11, 12, "D", 11, 13);
  if (uf == "TO")
    return n == 11 ? Registro(11, "2 9 0,9 1,2,3,9 d d d d d d X", "E", 11, 6)
                   : Registro(9, "d d d d d d d d X", "E", 11, 1);
  // Returned for a UF without a rule, such as EX. Its tamanho of 0 fails the size check.
  return RegistroIE{};
}

// The record's positions as 14 pattern entries, index 0 for the last
// character; entries left of the registration stay empty.
std::array<std::string, kPosicoes> Padrao(std::string_view posicoes) {
  // Tokens are split on single blanks, and the empty tokens left by doubled blanks are skipped.
  // "d", "X" and "Y" are rewritten as "0-9", "DVX" and "DVY" so that Confere handles every entry
  // the same way.
  std::vector<std::string> itens;
  std::size_t i = 0;
  while (i < posicoes.size()) {
    std::size_t fim = posicoes.find(' ', i);
    if (fim == std::string_view::npos) fim = posicoes.size();
    const std::string_view t = posicoes.substr(i, fim - i);
    if (t == "d")
      itens.emplace_back("0-9");
    else if (t == "X")
      itens.emplace_back("DVX");
    else if (t == "Y")
      itens.emplace_back("DVY");
    else if (!t.empty())
      itens.emplace_back(t);
    i = fim + 1;
  }
  // The tokens are reversed so index 0 is the rightmost one, and only the rightmost 14 are kept.
  // Entries left unfilled stay empty and match only blank padding.
  std::array<std::string, kPosicoes> padrao;
  for (std::size_t k = 0; k < itens.size() && k < kPosicoes; ++k)
    padrao[k] = itens[itens.size() - 1 - k];
  return padrao;
}

bool EhDigitoASCII(char c) { return c >= '0' && c <= '9'; }

// An empty entry matches a blank, DVX or DVY matches any digit, and a one-character entry must
// match exactly. "a-b" is an inclusive range, and anything else is searched character by character
// as a list. A list's commas never match, because the character check keeps commas out of the
// registration.
bool Confere(const std::string& entrada, char c) {
  if (entrada.empty()) return c == ' ';
  if (entrada == "DVX" || entrada == "DVY") return EhDigitoASCII(c);
  if (entrada.size() == 1) return c == entrada[0];
  if (entrada.size() == 3 && entrada[1] == '-') return c >= entrada[0] && c <= entrada[2];
  return entrada.find(c) != std::string::npos;
}

// One check-digit computation over the 14 blank-padded characters.
int CalcularDigito(const std::string& r14, std::string_view rotacao, int modulo, int linha,
                   const RegistroIE& reg) {
  // linha comes only from the records, which use rows 1 to 14. A computation with linha 0 is
  // skipped before this call.
  const int* pesos = kPesos[linha - 1];
  long long soma = 0;
  long long dezenas = 0;
  for (int p = 0; p < kPosicoes; ++p) {
    const char c = r14[static_cast<std::size_t>(p)];
    // Blanks and the SP 'P' are skipped, so they add nothing whatever their weight.
    if (!EhDigitoASCII(c)) continue;
    // The character at p meets weight column 13 - p, counted from the right. For AM "123456789"
    // under row 1 the products 9, 16, 21, 24, 25, 24, 21 and 16 sum to 156. 156 % 11 = 2, and E
    // gives 11 - 2 = 9, which matches the last digit.
    const int produto = (c - '0') * pesos[kPosicoes - 1 - p];
    soma += produto;
    dezenas += produto / 10;
  }
  // At most one of A, B or C applies, tested in that order. Under C the sum grows by 5 when
  // valor11 is 0 and by 9 when it is 1.
  if (rotacao.find('A') != std::string_view::npos)
    soma += dezenas;
  else if (rotacao.find('B') != std::string_view::npos)
    soma *= 10;
  else if (rotacao.find('C') != std::string_view::npos)
    soma += 5 + 4 * reg.valor11;
  const int resto = modulo > 0 ? static_cast<int>(soma % modulo) : 0;
  // With E a remainder of 0 yields the modulo itself, so 11 or 10, and that value is then mapped
  // below. Without E, a modulo-11 remainder of 10 becomes valor10.
  int digito = rotacao.find('E') != std::string_view::npos ? modulo - resto : resto;
  if (digito == 10)
    digito = reg.valor10;
  else if (digito == 11)
    digito = reg.valor11;
  return digito;
}

}  // namespace

void TVIZuValidador::ValidarInscricaoEstadual() {
  // Works on a copy because BA, MT and AjustarTamanho can zero-complete it. The result is written
  // back to doctoValidado_ at the end, even on failure.
  std::string r = doctoValidado_;
  // "ISENTO", in any case and with blanks around it, returns before the UF is checked and sets no
  // message.
  if (MaiusculasASCII(Aparar(r)) == "ISENTO") return;

  const std::string& uf = complemento_;
  if (uf.empty()) {
    msgErro_ = "Informe a UF no campo Complemento";
    return;
  }
  // The check is case-sensitive, so the UF must already be upper-case. "EX" passes here and fails
  // later on the size of 0.
  if (!UFNaLista(uf)) {
    msgErro_ = "UF inválido: " + uf;
    return;
  }
  // Only the first character may be a non-digit, and then only 'P'.
  if (r.size() < 2 || !(EhDigitoASCII(r[0]) || r[0] == 'P') ||
      r.find_first_not_of("0123456789", 1) != std::string::npos) {
    msgErro_ = "Caracteres inválidos na Inscrição Estadual";
    return;
  }

  // The form is picked here, before any completion below changes the length.
  RegistroIE reg = RegistroDaUF(uf, r);
  if (uf == "AP") {
    // Registrations from 03017001 on add 9 (not 5) and turn a digit of 11
    // into 1; from 03019023 on nothing is added.
    if (r >= "030170010" && r <= "030190229")
      reg.valor11 = 1;
    else if (r >= "030190230")
      reg.rotacaoX = "E";
  } else if (uf == "BA") {
    // Old eight-digit registrations are the nine-digit ones with a leading 0;
    // the (new) second digit selects modulo 10 or 11.
    if (r.size() < 9) r = CompletarEsquerda(r, 9, U'0');
    // For example, "12345663" is completed to "012345663". Its new second digit, 1, is in the
    // list, so both check digits use modulo 10.
    const int modulo = std::string_view("0123458").find(r[1]) != std::string_view::npos ? 10 : 11;
    reg.moduloX = modulo;
    reg.moduloY = modulo;
    // X (the last digit) over the first seven; Y over those and X.
  } else if (uf == "GO") {
    const std::string prefixo = r.substr(0, 2);
    // A leading 'P' gives -1, so stoi only ever sees two digits, and -1 fails the range test.
    const int p = (EhDigitoASCII(prefixo[0]) && EhDigitoASCII(prefixo[1])) ? std::stoi(prefixo) : -1;
    // This message does not set falhou, so the checks continue. A later size, pattern or digit
    // error overwrites it. If none follows, it stays in msgErro_ and gets the UF prefix at the
    // end.
    if (!(p == 10 || p == 11 || (p >= 20 && p <= 29)))
      msgErro_ = "Prefixo IE Inválido 10 ou 11 / 20 a 29";
    // Inside this range a computed 10 becomes 1, elsewhere 0. A computed 11 becomes valor11, which
    // is 0.
    reg.valor10 = (r >= "101031050" && r <= "101199979") ? 1 : 0;
  } else if (uf == "MT") {
    // Nine-digit MT numbers are completed to 11 whatever AjustarTamanho says.
    if (r.size() == 9) r = CompletarEsquerda(r, 11, U'0');
  }

  bool falhou = false;
  // This completion happens only after the form was picked from the raw length.
  if (ajustarTamanho_ && reg.tamanho > 0) r = CompletarEsquerda(r, reg.tamanho, U'0');
  if (reg.tamanho == 0 || static_cast<int>(r.size()) != reg.tamanho) {
    msgErro_ = "Tamanho inválido: Esperado " + std::to_string(reg.tamanho) +
               " caracteres, mas foram digitados somente " + std::to_string(r.size()) +
               " caracteres.";
    falhou = true;
  }

  if (!falhou) {
    // Here r.size() equals tamanho, which is at most 14, so the blank count cannot go negative.
    const std::string r14 = std::string(kPosicoes - r.size(), ' ') + r;
    const std::array<std::string, kPosicoes> padrao = Padrao(reg.posicoes);
    int x = -1;
    int y = -1;
    // Scans left to right, while i indexes the pattern from the right. The reported position
    // counts from the left. An AL "35…" fails at its first character with i = 8, giving "Dígito 1
    // deveria ser 2 ".
    for (int p = 0; p < kPosicoes && !falhou; ++p) {
      const int i = kPosicoes - 1 - p;
      const std::string& entrada = padrao[static_cast<std::size_t>(i)];
      const char c = r14[static_cast<std::size_t>(p)];
      if (!Confere(entrada, c)) {
        msgErro_ = "Dígito " + std::to_string(reg.tamanho - i) + " deveria ser " + entrada + " ";
        falhou = true;
      } else if (entrada == "DVX") {
        x = c - '0';
      } else if (entrada == "DVY") {
        y = c - '0';
      }
    }

    // X is computed before Y, and the loop stops at the first failure or when linha is 0. So
    // digitoCalculado_ holds Y's digit only when X matched.
    struct Calculo {
      std::string_view rotacao;
      int modulo;
      int linha;
      int esperado;
    };
    const Calculo calculos[] = {{reg.rotacaoX, reg.moduloX, reg.linhaX, x},
                                {reg.rotacaoY, reg.moduloY, reg.linhaY, y}};
    for (const Calculo& c : calculos) {
      if (falhou || c.linha == 0) break;
      const int digito = CalcularDigito(r14, c.rotacao, c.modulo, c.linha, reg);
      digitoCalculado_ = std::to_string(digito);
      if (digito != c.esperado) {
        msgErro_ = "Dígito verificador inválido.";
        if (exibeDigitoCorreto_) msgErro_ += ".. Calculado: " + digitoCalculado_;
        falhou = true;
      }
    }
  }

  // Stored even when invalid, so DoctoValidado shows the zero-completed form.
  doctoValidado_ = Aparar(r);
  // Every message, the GO prefix one included, gets the prefix here, as in "Insc.Estadual inválida
  // para GO Prefixo IE Inválido 10 ou 11 / 20 a 29".
  if (!msgErro_.empty()) msgErro_ = "Insc.Estadual inválida para " + uf + " " + msgErro_;
}

// ---- Display mask --------------------------------------------------------------

std::string MascaraInscricaoEstadual(std::string_view inscricao, std::string_view uf) {
  // n counts the text as passed, punctuation included, and it picks the PE, RN, RO and TO masks.
  const std::string u = MaiusculasASCII(uf);
  const int n = TamanhoTexto(inscricao);
  const auto eh = [&u](std::initializer_list<std::string_view> ufs) {
    for (std::string_view x : ufs)
      if (u == x) return true;
    return false;
  };
  if (u == "AC") return "**.***.***/***-**";
  if (eh({"AL", "AP", "ES", "MA", "PI"})) return "*********";
  if (eh({"AM", "GO", "MS", "SE"})) return "**.***.***-*";
  if (u == "BA") return "*******-**";
  if (eh({"CE", "PB", "RR"})) return "********-*";
  if (u == "DF") return "***********-**";
  if (u == "MT") return "**********-*";
  if (u == "MG") return "***.***.***/****";
  if (u == "PA") return "**-******-*";
  if (u == "PR") return "***.*****-**";
  if (u == "PE") return n > 9 ? "**.*.***.*******-*" : "*******-**";
  if (u == "RJ") return "**.***.**-*";
  if (u == "RN") return n > 9 ? "**.*.***.***-*" : "**.***.***-*";
  if (u == "RS") return "***/*******";
  if (u == "RO") return n > 13 ? "*************-*" : "***.*****-*";
  if (u == "SC") return "***.***.***";
  if (u == "SP") return (n >= 2 && inscricao[0] == 'P') ? "*-********.*/***" : "***.***.***.***";
  if (u == "TO") return n == 11 ? "**.**.******-*" : "**.***.***-*";
  // Other UFs get one '*' per character of the text as passed, so no separators are inserted.
  return std::string(static_cast<std::size_t>(n), '*');
}

// AplicarMascara fills from the right, so under SC "1234567" becomes "001.234.567". "ISENTO" comes
// back untrimmed.
std::string InscricaoEstadualFormatada(std::string_view inscricao, std::string_view uf) {
  if (MaiusculasASCII(Aparar(inscricao)) == "ISENTO") return std::string(inscricao);
  return AplicarMascara(SomenteLetrasDigitos(inscricao), MascaraInscricaoEstadual(inscricao, uf));
}

}  // namespace vizu
