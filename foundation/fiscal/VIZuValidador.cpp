/*
 * Checks and formats Brazilian document numbers. SetDocumento stores the raw text and normalizes
 * it at once. Validar normalizes it again, sends it by type to one rule, and reads the result from
 * msgErro_: empty means valid. The rules share doctoValidado_, msgErro_, digitoCalculado_ and the
 * check-digit calculator modulo_, and each rule sets every calculator field it needs before using
 * it. The free Verificar and Valido functions build a new validator for each call, and the
 * Formatado functions pad the digits and insert separators without validating anything.
 */
#include "foundation/fiscal/VIZuValidador.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "foundation/util/VIZuUtilStrings.h"

namespace vizu {

namespace {

// Non-empty and every byte an ASCII digit.
bool SoDigitos(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// An empty text counts as all equal, because the loop never runs and front() is never read. The
// callers only pass texts whose length they have already checked.
bool TodosIguais(std::string_view s) {
  for (char c : s)
    if (c != s.front()) return false;
  return true;
}

// Meant for ASCII digits only. Any other character gives a value outside 0..9, so callers check
// with SoDigitos first.
int ValorDigito(char c) { return c - '0'; }

std::string ZerosEsquerda(std::string_view s, int largura) {
  return CompletarEsquerda(s, largura, U'0');
}

// Characters refused anywhere in an e-mail address (the first is a blank).
constexpr std::u32string_view kCaracteresInvalidosEmail =
    U" àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³";

// Inclusive bounds kept as 8-digit text. Both sides are always 8 ASCII digits, so comparing them
// as strings gives the same order as comparing numbers.
struct FaixaCEP {
  const char* inicio;
  const char* fim;
  const char* uf;
};

// Searched in order, and any range that contains the CEP ends the search, so the unsorted order
// (RO after MT) and the split ranges of AM and DF/GO are harmless. For example, 69350000 falls
// only in RR.
constexpr std::array<FaixaCEP, 30> kFaixasCEP = {{
    {"01000000", "19999999", "SP"}, {"20000000", "28999999", "RJ"},
    {"29000000", "29999999", "ES"}, {"30000000", "39999999", "MG"},
    {"40000000", "48999999", "BA"}, {"49000000", "49999999", "SE"},
    {"50000000", "56999999", "PE"}, {"57000000", "57999999", "AL"},
    {"58000000", "58999999", "PB"}, {"59000000", "59999999", "RN"},
    {"60000000", "63999999", "CE"}, {"64000000", "64999999", "PI"},
    {"65000000", "65999999", "MA"}, {"66000000", "68899999", "PA"},
    {"68900000", "68999999", "AP"}, {"69000000", "69299999", "AM"},
    {"69300000", "69399999", "RR"}, {"69400000", "69899999", "AM"},
    {"69900000", "69999999", "AC"}, {"70000000", "72799999", "DF"},
    {"72800000", "72999999", "GO"}, {"73000000", "73699999", "DF"},
    {"73700000", "76799999", "GO"}, {"77000000", "77999999", "TO"},
    {"78000000", "78899999", "MT"}, {"76800000", "76999999", "RO"},
    {"79000000", "79999999", "MS"}, {"80000000", "87999999", "PR"},
    {"88000000", "89999999", "SC"}, {"90000000", "99999999", "RS"},
}};

// GS1 company-prefix ranges in use (inclusive).
constexpr std::pair<int, int> kPrefixosGS1[] = {
    {0, 139},   {200, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 389}, {400, 440},
    {450, 471}, {474, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549}, {560, 560},
    {569, 579}, {590, 590}, {594, 594}, {599, 601}, {603, 604}, {608, 609}, {611, 611},
    {613, 613}, {615, 616}, {618, 629}, {640, 649}, {690, 709}, {729, 746}, {750, 750},
    {754, 755}, {759, 771}, {773, 773}, {775, 775}, {777, 780}, {784, 784}, {786, 786},
    {789, 790}, {800, 850}, {858, 860}, {865, 865}, {867, 880}, {884, 885}, {888, 888},
    {890, 890}, {893, 893}, {896, 896}, {899, 919}, {930, 951}, {955, 955}, {958, 958},
    {960, 969}, {977, 984}, {990, 999},
};

}  // namespace

// ---- Component ----------------------------------------------------------------

TVIZuValidador::TVIZuValidador() = default;

// Setting the same text again keeps the last result and message. A new text resets the message,
// clears the calculated digit and normalizes at once, so doctoValidado_ follows the new text even
// before Validar runs.
void TVIZuValidador::SetDocumento(std::string_view v) {
  if (v == documento_) return;
  documento_ = std::string(v);
  msgErro_ = "Função Validar não foi chamada";
  digitoCalculado_.clear();
  doctoValidado_ = Normalizar();
}

// E-mail is only trimmed. Every other type drops each code point listed in ignorarChar_ and
// uppercases ASCII letters only, then trims. For example, with ".-" ignored, " 123.456.789-09"
// becomes "12345678909".
std::string TVIZuValidador::Normalizar() const {
  if (tipoDocto_ == docEmail) return Aparar(documento_);
  const std::u32string ignorar = Utf8ParaCodigos(ignorarChar_);
  std::u32string r;
  for (char32_t c : Utf8ParaCodigos(documento_)) {
    if (ignorar.find(c) != std::u32string::npos) continue;
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    r += c;
  }
  return Aparar(CodigosParaUtf8(r));
}

// The throw is reached only by a value outside the enumerators.
std::string TVIZuValidador::NomeTipo() const {
  switch (tipoDocto_) {
    case docCPF: return "CPF";
    case docCNPJ: return "CNPJ";
    case docUF: return "UF";
    case docInscEst: return "Inscrição Estadual";
    case docNumCheque: return "Número de Cheque";
    case docPIS: return "PIS";
    case docCEP: return "CEP";
    case docCartaoCredito: return "Número de Cartão";
    case docSuframa: return "SUFRAMA";
    case docGTIN: return "GTIN";
    case docRenavam: return "Renavam";
    case docEmail: return "E-Mail";
    case docCNH: return "Carteira Nacional de Habilitação";
    case docPrefixoGTIN: return "Prefixo do Código GTIN";
    case docCAEPF: return "CAEPF";
    case docPlacaMercosul: return "Placa";
    case docCNS: return "Número Cartão Nacional do SUS";
  }
  throw std::runtime_error("Tipo de documento informado inválido!");
}

// Normalizing again here means a type or ignore-list set after SetDocumento still takes effect. On
// failure the callback runs first and then the exception is thrown when raiseExcept_ is set;
// otherwise the result is false.
bool TVIZuValidador::Validar() {
  msgErro_.clear();
  doctoValidado_ = Normalizar();
  digitoCalculado_.clear();

  if (doctoValidado_.empty()) {
    // An allowed empty text returns true with an empty message and does not call the callback.
    if (permiteVazio_) return true;
    msgErro_ = NomeTipo() + " não pode ser vazio.";
  } else {
    switch (tipoDocto_) {
      case docCPF: ValidarCPF(); break;
      case docCNPJ: ValidarCNPJ(); break;
      case docUF: ValidarUF(); break;
      case docInscEst: ValidarInscricaoEstadual(); break;
      case docNumCheque: ValidarCheque(); break;
      case docPIS: ValidarPIS(); break;
      case docCEP: ValidarCEP(); break;
      case docCartaoCredito: ValidarCartaoCredito(); break;
      case docSuframa: ValidarSuframa(); break;
      case docGTIN: ValidarGTIN(); break;
      case docRenavam: ValidarRenavam(); break;
      case docEmail: ValidarEmail(); break;
      case docCNH: ValidarCNH(); break;
      case docPrefixoGTIN: ValidarPrefixoGTIN(); break;
      case docCAEPF: ValidarCAEPF(); break;
      case docPlacaMercosul: ValidarPlacaMercosul(); break;
      case docCNS: ValidarCNS(); break;
      default: throw std::runtime_error("Tipo de documento informado inválido!");
    }
  }

  if (msgErro_.empty()) return true;
  if (onMsgErro_) onMsgErro_(msgErro_);
  if (raiseExcept_) throw std::runtime_error(msgErro_);
  return false;
}

// Works on a fresh normalization of documento_, not on the padded doctoValidado_ that a rule may
// have left. Each formatter does its own padding, and types with no formatter return the
// normalized text.
std::string TVIZuValidador::Formatar() const {
  const std::string d = Normalizar();
  switch (tipoDocto_) {
    case docCPF: return CPFFormatado(d);
    case docCNPJ: return CNPJFormatado(d);
    case docInscEst: return InscricaoEstadualFormatada(d, complemento_);
    case docNumCheque: return NumeroChequeFormatado(d);
    case docPIS: return PISFormatado(d);
    case docCEP: return CEPFormatado(d);
    case docSuframa: return SuframaFormatado(d);
    case docCAEPF: return CAEPFFormatado(d);
    case docPlacaMercosul: return PlacaFormatada(d);
    default: return d;
  }
}

// ---- Rules ----------------------------------------------------------------------

int TVIZuValidador::Modulo11Padrao(std::string_view digitos) {
  // The calculator is reset on each call because the CPF, PIS and CNS rules leave other weights or
  // formulas in it. Here the weights run 2 to 9 from the right, modulo 11.
  modulo_.CalculoPadrao();
  modulo_.Documento = std::string(digitos);
  modulo_.Calcular();
  return modulo_.DigitoFinal();
}

void TVIZuValidador::ValidarCPF() {
  std::string& d = doctoValidado_;
  // With ajustarTamanho_, short inputs are padded with zeros on the left before the length check.
  if (ajustarTamanho_) d = ZerosEsquerda(d, 11);
  if (d.size() != 11 || !SoDigitos(d)) {
    msgErro_ = "CPF deve ter 11 dígitos. (Apenas números)";
    return;
  }
  // A run of one repeated digit satisfies the check digits (for example 11111111111), so it is
  // refused outright.
  if (TodosIguais(d)) {
    msgErro_ = "CPF inválido !";
    return;
  }
  modulo_.CalculoPadrao();
  // Weights cycle 2..11. Nine digits use 2..10 and the second pass over ten digits uses 2..11, so
  // the cycle never wraps. For 111444777, the sum is 162, the remainder 8 and the digit 3; then
  // 1114447773 sums to 204, remainder 6, digit 5, giving "35".
  modulo_.MultiplicadorFinal = 11;
  modulo_.Documento = d.substr(0, 9);
  modulo_.Calcular();
  const std::string d1 = std::to_string(modulo_.DigitoFinal());
  modulo_.Documento += d1;
  modulo_.Calcular();
  digitoCalculado_ = d1 + std::to_string(modulo_.DigitoFinal());
  if (digitoCalculado_ != d.substr(9, 2)) {
    msgErro_ = "CPF inválido.";
    if (exibeDigitoCorreto_) msgErro_ += ".. Dígito calculado: " + digitoCalculado_;
  }
}

// Needs a 14-digit doctoValidado_. Computes the two digits over the first 12 characters with
// weights 2..9 cycling. The CAEPF rule reuses it.
std::string TVIZuValidador::DigitosCNPJ() {
  const std::string base = doctoValidado_.substr(0, 12);
  const std::string d1 = std::to_string(Modulo11Padrao(base));
  return d1 + std::to_string(Modulo11Padrao(base + d1));
}

void TVIZuValidador::ValidarCNPJ() {
  std::string& d = doctoValidado_;
  if (ajustarTamanho_) d = ZerosEsquerda(d, 14);
  if (d.size() != 14 || !SoDigitos(d)) {
    msgErro_ = "CNPJ deve ter 14 dígitos. (Apenas números)";
    return;
  }
  // All zeros would pass the check digits, because a sum of 0 gives remainder 0 and digit 0, so it
  // is refused outright.
  if (d == "00000000000000") {
    msgErro_ = "CNPJ inválido.";
    return;
  }
  digitoCalculado_ = DigitosCNPJ();
  if (digitoCalculado_ != d.substr(12, 2)) {
    msgErro_ = "CNPJ inválido.";
    if (exibeDigitoCorreto_) msgErro_ += ".. Digito calculado: " + digitoCalculado_;
  }
}

void TVIZuValidador::ValidarCAEPF() {
  std::string& d = doctoValidado_;
  if (ajustarTamanho_) d = ZerosEsquerda(d, 14);
  if (d.size() != 14 || !SoDigitos(d)) {
    msgErro_ = "CAEPF deve ter 14 dígitos. (Apenas números)";
    return;
  }
  if (d == "00000000000000") {
    msgErro_ = "CAEPF inválido.";
    return;
  }
  const std::string dv = DigitosCNPJ();
  // The CAEPF digits are the CNPJ-style pair plus 12, modulo 100. For example, "95" becomes 107,
  // then 07, written "07".
  int v = ValorDigito(dv[0]) * 10 + ValorDigito(dv[1]) + 12;
  if (v >= 100) v -= 100;
  digitoCalculado_ = (v < 10 ? "0" : "") + std::to_string(v);
  if (digitoCalculado_ != d.substr(12, 2)) {
    msgErro_ = "CAEPF inválido.";
    if (exibeDigitoCorreto_) msgErro_ += ".. Digito calculado: " + digitoCalculado_;
  }
}

// The comparison is exact and case-sensitive: the 27 state codes plus "EX". A lower-case
// complement such as "sp" is not in the list.
bool TVIZuValidador::UFNaLista(std::string_view uf) {
  // Whole-code comparison: a text holding a comma (such as "AC,AL") is no UF.
  static constexpr std::array<std::string_view, 28> kUFs = {
      "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
      "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
  for (std::string_view u : kUFs)
    if (u == uf) return true;
  return false;
}

void TVIZuValidador::ValidarUF() {
  if (!UFNaLista(doctoValidado_)) msgErro_ = "UF inválido: " + doctoValidado_;
}

void TVIZuValidador::ValidarCheque() {
  const std::string& d = doctoValidado_;
  if (!SoDigitos(d)) {
    msgErro_ = "Digite apenas os números do Cheque";
    return;
  }
  // SoDigitos has already ruled out an empty text, so size()-1 cannot wrap. A one-digit number is
  // checked against the digit of an empty text (sum 0, digit 0), so only "0" passes.
  digitoCalculado_ = std::to_string(Modulo11Padrao(std::string_view(d).substr(0, d.size() - 1)));
  if (digitoCalculado_ != d.substr(d.size() - 1)) {
    msgErro_ = "Número de Cheque inválido.";
    if (exibeDigitoCorreto_) msgErro_ += ".. Dígito correto: " + digitoCalculado_;
  }
}

void TVIZuValidador::ValidarPIS() {
  std::string& d = doctoValidado_;
  if (ajustarTamanho_) d = ZerosEsquerda(d, 11);
  if (d.size() != 11 || !SoDigitos(d)) {
    msgErro_ = "PIS deve ter 11 dígitos. (Apenas números)";
    return;
  }
  modulo_.CalculoPadrao();
  // Ten digits weighted 2..9 and then 2, 3 for the two leftmost. A remainder of 0 or 1 gives 11 or
  // 10, and both become 0.
  modulo_.FormulaDigito = frModulo10PIS;
  modulo_.Documento = d.substr(0, 10);
  modulo_.Calcular();
  digitoCalculado_ = std::to_string(modulo_.DigitoFinal());
  if (digitoCalculado_ != d.substr(10, 1)) {
    msgErro_ = "PIS inválido.";
    if (exibeDigitoCorreto_) msgErro_ += ".. Dígito calculado: " + digitoCalculado_;
  }
}

void TVIZuValidador::ValidarCEP() {
  std::string& d = doctoValidado_;
  // Trimmed before padding, so surrounding blanks do not count toward the 8 digits.
  if (ajustarTamanho_) d = ZerosEsquerda(Aparar(d), 8);
  if (d.size() != 8 || !SoDigitos(d)) {
    msgErro_ = "CEP deve ter 8 dígitos. (Apenas números)";
    return;
  }
  complemento_ = Aparar(complemento_);
  // A non-empty complement must be a UF and limits the search to that state's ranges. With an
  // empty complement, any range is enough.
  if (!complemento_.empty() && !UFNaLista(complemento_)) {
    msgErro_ = "UF inválido: " + complemento_;
    return;
  }
  for (const FaixaCEP& f : kFaixasCEP) {
    if (!complemento_.empty() && complemento_ != f.uf) continue;
    if (d >= f.inicio && d <= f.fim) return;
  }
  msgErro_ = complemento_.empty() ? "CEP inválido !" : "CEP inválido para " + complemento_ + " !";
}

void TVIZuValidador::ValidarCartaoCredito() {
  const std::string& d = doctoValidado_;
  if (!SoDigitos(d)) {
    msgErro_ = "Cartão deve ter apenas Números";
    return;
  }
  // Luhn: weights alternate 2, 1, ... leftwards from the digit before the
  // check digit, so that card numbers of every length (15-digit ones too)
  // check; for 16 digits this equals starting with 2 at the leftmost digit.
  int soma = 0;
  // The number of digits before the check digit. For 79927398713, the doubled digits 1, 8, 3, 2, 9
  // add 28 and the others add 39, giving 67, so the digit is (10-7)%10 = 3.
  const std::size_t dados = d.size() - 1;
  for (std::size_t i = 0; i < dados; ++i) {
    const int p = ValorDigito(d[i]) * ((dados - 1 - i) % 2 == 0 ? 2 : 1);
    soma += p / 10 + p % 10;
  }
  digitoCalculado_ = std::to_string((10 - soma % 10) % 10);
  if (digitoCalculado_ != d.substr(d.size() - 1)) {
    msgErro_ = "Numero do Cartão Inválido.";
    if (exibeDigitoCorreto_) msgErro_ += ".. Dígito calculado: " + digitoCalculado_;
  }
}

// Only the ninth digit is checked, over the first eight. Any digits after the ninth are accepted
// unchecked.
void TVIZuValidador::ValidarSuframa() {
  const std::string& d = doctoValidado_;
  if (d.size() < 9 || !SoDigitos(d)) {
    msgErro_ = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
    return;
  }
  digitoCalculado_ = std::to_string(Modulo11Padrao(d.substr(0, 8)));
  if (digitoCalculado_ != d.substr(8, 1)) {
    msgErro_ = "Número SUFRAMA inválido.";
    if (exibeDigitoCorreto_) msgErro_ += " Dígito calculado: " + digitoCalculado_;
  }
}

void TVIZuValidador::ValidarGTIN() {
  const std::string& d = doctoValidado_;
  if (!SoDigitos(d)) {
    msgErro_ = "Código GTIN inválido, o código GTIN deve conter somente números.";
    return;
  }
  if (d.size() != 8 && d.size() != 12 && d.size() != 13 && d.size() != 14) {
    msgErro_ = "Código GTIN inválido, o código GTIN deve ter 8, 12, 13 ou 14 caracteres.";
    return;
  }
  // The data digits are padded to 13, so the digit just left of the check digit always has weight
  // 3 whatever the length. For 96385074, the sum is 86 and the check digit is 4.
  const std::string dados = ZerosEsquerda(d.substr(0, d.size() - 1), 13);
  int soma = 0;
  for (std::size_t i = 0; i < dados.size(); ++i)
    soma += ValorDigito(dados[i]) * (i % 2 == 0 ? 3 : 1);
  digitoCalculado_ = std::to_string((10 - soma % 10) % 10);
  if (digitoCalculado_ != d.substr(d.size() - 1)) {
    msgErro_ = "Código GTIN inválido.";
    if (exibeDigitoCorreto_) msgErro_ += " Dígito calculado: " + digitoCalculado_;
  }
}

void TVIZuValidador::ValidarPrefixoGTIN() {
  ValidarGTIN();
  if (!msgErro_.empty()) return;
  // A GTIN-8 padded to 14 starts with six zeros, so its prefix is read at digits 7-9; otherwise it
  // is read at digits 2-4, after the indicator digit. For a 13-digit code starting 789, the padded
  // "0789..." gives prefix 789.
  const std::string t = ZerosEsquerda(Aparar(doctoValidado_), 14);
  const std::string prefixoTexto = t.compare(0, 6, "000000") != 0 ? t.substr(1, 3) : t.substr(6, 3);
  const int prefixo = std::stoi(prefixoTexto);
  for (const auto& [baixo, alto] : kPrefixosGS1)
    if (prefixo >= baixo && prefixo <= alto) return;
  // The message quotes the raw documento_ and the prefix as a number, without its leading zeros.
  msgErro_ = "Prefixo \"" + std::to_string(prefixo) + "\" do GTIN \"" + documento_ +
             "\" informado inválido";
}

void TVIZuValidador::ValidarRenavam() {
  std::string& d = doctoValidado_;
  if (ajustarTamanho_) d = ZerosEsquerda(d, 11);
  if (d.size() != 11 || !SoDigitos(d)) {
    msgErro_ = "RENAVAM deve ter 11 dígitos. (Apenas números)";
    return;
  }
  static constexpr std::string_view kPesos = "3298765432";
  int soma = 0;
  // The first ten digits are weighted 3, 2, 9, 8, 7, 6, 5, 4, 3, 2 from the left. The digit is
  // sum×10 modulo 11, with 10 written as 0.
  for (std::size_t i = 0; i < kPesos.size(); ++i) soma += ValorDigito(d[i]) * ValorDigito(kPesos[i]);
  int dv = (soma * 10) % 11;
  if (dv == 10) dv = 0;
  digitoCalculado_ = std::to_string(dv);
  if (digitoCalculado_ != d.substr(10, 1)) {
    msgErro_ = "RENAVAM inválido.";
    if (exibeDigitoCorreto_) msgErro_ += ".. Dígito calculado: " + digitoCalculado_;
  }
}

void TVIZuValidador::ValidarEmail() {
  // Reads documento_ as it was set and counts code points, not bytes, against the minimum of 8.
  const std::u32string e = Utf8ParaCodigos(documento_);
  if (e.size() <= 7) {
    msgErro_ = "e-mail não pode conter menos do que 8 caracteres!";
    return;
  }
  bool ok = true;
  std::size_t arrobas = 0;
  for (char32_t c : e) {
    if (c == U'@') ++arrobas;
    if (kCaracteresInvalidosEmail.find(c) != std::u32string_view::npos) ok = false;
  }
  const std::size_t arroba = e.find(U'@');
  ok = ok && arrobas == 1 && e.find(U'.') != std::u32string::npos &&
       e.find(U"..") == std::u32string::npos;
  ok = ok && e.front() != U'.' && e.front() != U'@' && e.back() != U'.' && e.back() != U'@';
  // Here '@' is neither first nor last, so both neighbours exist.
  ok = ok && e[arroba + 1] != U'.' && e[arroba - 1] != U'.';
  // The part after the '@' must itself hold a dot.
  ok = ok && e.find(U'.', arroba + 1) != std::u32string::npos;
  if (!ok) msgErro_ = "e-mail inválido!";
}

void TVIZuValidador::ValidarCNH() {
  const std::string& d = doctoValidado_;
  if (d.size() != 11 || !SoDigitos(d)) {
    msgErro_ = "C.N.H. deve ter 11 dígitos. (Apenas números)";
    return;
  }
  if (TodosIguais(d)) {
    msgErro_ = "C.N.H. não deve conter números repetidos !";
    return;
  }
  int s1 = 0;
  int s2 = 0;
  // Over the first nine digits, s1 weighs them 9 down to 1 and s2 weighs them 1 up to 9.
  for (int i = 0; i < 9; ++i) {
    s1 += ValorDigito(d[static_cast<std::size_t>(i)]) * (9 - i);
    s2 += ValorDigito(d[static_cast<std::size_t>(i)]) * (i + 1);
  }
  const int r1 = s1 % 11;
  const int dv1 = r1 == 10 ? 0 : r1;
  // When the first remainder is 10, the first digit becomes 0 and the second digit is lowered by
  // 2. A negative result wraps by adding 11, and any result above 9 becomes 0.
  const int correcao = r1 == 10 ? -2 : 0;
  int dv2 = s2 % 11 + correcao;
  if (dv2 < 0) dv2 += 11;
  if (dv2 > 9) dv2 = 0;
  if (ValorDigito(d[9]) != dv1 || ValorDigito(d[10]) != dv2) msgErro_ = "C.N.H. Inválida !!";
}

void TVIZuValidador::ValidarPlacaMercosul() {
  const std::string& d = doctoValidado_;
  // Only the length and the character set are checked, not which positions hold letters or digits.
  // Normalizar has already uppercased the letters.
  bool ok = d.size() == 7;
  for (char c : d)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) ok = false;
  if (!ok) msgErro_ = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

void TVIZuValidador::ValidarCNS() {
  std::string& d = doctoValidado_;
  if (ajustarTamanho_) d = ZerosEsquerda(d, 15);
  if (TamanhoTexto(d) != 15) {
    msgErro_ = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
    return;
  }
  // A first character other than 1, 2, 7, 8 or 9 leaves ok false. There is no digits-only check:
  // Calcular counts any non-digit as 0.
  bool ok = false;
  const char primeiro = d[0];
  if (primeiro == '1' || primeiro == '2') {
    // Definitive card: eleven characters of identification, then "000" and
    // the digit, or "001" and a corrected digit when the digit would be 10.
    const std::string base = Copiar(d, 1, 11);
    modulo_.CalculoPadrao();
    // Weights run 5 at the rightmost of the eleven up to 15 at the leftmost. A remainder of 0
    // gives 11, which becomes 0.
    modulo_.MultiplicadorInicial = 5;
    modulo_.MultiplicadorFinal = 15;
    modulo_.Documento = base;
    modulo_.Calcular();
    int dv = 11 - modulo_.ModuloFinal();
    if (dv == 11) dv = 0;
    std::string esperado;
    if (dv == 10) {
      // The "001" adds 1 at weight 2 to the sum, hence +2, and the corrected digit is taken from
      // that new sum.
      const int soma = modulo_.SomaDigitos() + 2;
      esperado = base + "001" + std::to_string(11 - soma % 11);
    } else {
      esperado = base + "000" + std::to_string(dv);
    }
    ok = esperado == d;
  } else if (primeiro == '7' || primeiro == '8' || primeiro == '9') {
    // Provisional card: the weighted sum of all fifteen must be a multiple of 11.
    modulo_.CalculoPadrao();
    // Weights 1..15 from the right over all fifteen digits, so that none of them wraps.
    modulo_.MultiplicadorInicial = 1;
    modulo_.MultiplicadorFinal = 15;
    modulo_.Documento = d;
    modulo_.Calcular();
    ok = modulo_.ModuloFinal() == 0;
  }
  if (!ok) msgErro_ = "O número do Cartão Nacional do SUS informado é inválido!";
}

// ---- Free functions -------------------------------------------------------------

std::string VerificarDocumento(TVIZuValTipoDocto tipo, std::string_view documento,
                               std::string_view complemento) {
  // Built without exceptions and with empty input refused, so an empty text returns a message.
  // Returns "" when valid. The complement is set after the document and matters to the rules that
  // read it.
  TVIZuValidador v;
  v.SetRaiseExcept(false);
  v.SetPermiteVazio(false);
  v.SetTipoDocto(tipo);
  v.SetDocumento(documento);
  v.SetComplemento(complemento);
  v.Validar();
  return v.MsgErro();
}

std::string VerificarCPF(std::string_view documento) { return VerificarDocumento(docCPF, documento); }
std::string VerificarCNPJ(std::string_view documento) { return VerificarDocumento(docCNPJ, documento); }
std::string VerificarGTIN(std::string_view documento) { return VerificarDocumento(docGTIN, documento); }
std::string VerificarPrefixoGTIN(std::string_view documento) {
  return VerificarDocumento(docPrefixoGTIN, documento);
}
std::string VerificarInscricaoEstadual(std::string_view inscricao, std::string_view uf) {
  return VerificarDocumento(docInscEst, inscricao, uf);
}
std::string VerificarCNPJouCPF(std::string_view documento) {
  // More than 11 digits goes to the CNPJ check, so 12 or 13 digits get the CNPJ length message. Up
  // to 11 digits goes to the CPF check.
  return SomenteDigitos(documento).size() > 11 ? VerificarCNPJ(documento) : VerificarCPF(documento);
}

bool CNPJValido(std::string_view documento) { return VerificarCNPJ(documento).empty(); }
bool CPFValido(std::string_view documento) { return VerificarCPF(documento).empty(); }
bool GTINValido(std::string_view documento) { return VerificarGTIN(documento).empty(); }
bool PrefixoGTINValido(std::string_view documento) { return VerificarPrefixoGTIN(documento).empty(); }
bool CNPJouCPFValido(std::string_view documento) { return VerificarCNPJouCPF(documento).empty(); }
bool InscricaoEstadualValida(std::string_view inscricao, std::string_view uf) {
  return VerificarInscricaoEstadual(inscricao, uf).empty();
}

std::string DigitoModulo11(std::string_view digitos, int multiplicadorInicial,
                           int multiplicadorFinal) {
  // Ascending weights from multiplicadorInicial to multiplicadorFinal, cycling from the right.
  // Remainders 0 and 1 give "0". The access key calls this with 2 and 9.
  TVIZuCalcDigito calc;
  calc.Documento = std::string(digitos);
  calc.MultiplicadorInicial = multiplicadorInicial;
  calc.MultiplicadorFinal = multiplicadorFinal;
  calc.FormulaDigito = frModulo11;
  calc.Calcular();
  return std::to_string(calc.DigitoFinal());
}

// ---- Formatting -------------------------------------------------------------------

std::string AplicarMascara(std::string_view valor, std::string_view mascara) {
  const std::u32string v = Utf8ParaCodigos(Aparar(valor));
  const std::u32string m = Utf8ParaCodigos(mascara);
  // Fills each '*' from the right with the value's code points. Missing ones become '0', and any
  // surplus on the left is dropped. For example, "123" with "****-****" gives "0000-0123".
  std::u32string r(m.size(), U' ');
  std::size_t restantes = v.size();
  for (std::size_t i = m.size(); i-- > 0;) {
    if (m[i] == U'*')
      r[i] = restantes > 0 ? v[--restantes] : U'0';
    else
      r[i] = m[i];
  }
  return CodigosParaUtf8(r);
}

std::string CPFFormatado(std::string_view documento) {
  const std::string d = ZerosEsquerda(SomenteDigitos(documento), 11);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9, 2);
}

std::string CNPJFormatado(std::string_view documento) {
  const std::string d = ZerosEsquerda(SomenteDigitos(documento), 14);
  return d.substr(0, 2) + "." + d.substr(2, 3) + "." + d.substr(5, 3) + "/" + d.substr(8, 4) +
         "-" + d.substr(12, 2);
}

std::string CAEPFFormatado(std::string_view documento) {
  const std::string d = ZerosEsquerda(SomenteDigitos(documento), 14);
  return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "/" + d.substr(9, 3) +
         "-" + d.substr(12, 2);
}

std::string CNPJouCPFFormatado(std::string_view documento) {
  const std::string d = SomenteDigitos(documento);
  if (d.empty()) return "";
  // Exactly 14 digits is treated as a CNPJ. Any other count, including 12 or 13, is formatted as a
  // CPF.
  return d.size() == 14 ? CNPJFormatado(d) : CPFFormatado(d);
}

std::string CEPFormatado(std::string_view cep) {
  std::string d = SomenteDigitos(cep);
  // Up to five digits is taken as a prefix: it is padded on the left to 5, then filled with zeros
  // on the right. For example, "1310" gives "01310-000". Longer inputs are padded on the left to
  // 8.
  if (d.size() < 5) d = ZerosEsquerda(d, 5);
  if (d.size() == 5)
    d = CompletarDireita(d, 8, U'0');
  else
    d = ZerosEsquerda(d, 8);
  return d.substr(0, 5) + "-" + d.substr(5, 3);
}

std::string CEPFormatadoDeInteiro(std::int64_t cep) { return CEPFormatado(std::to_string(cep)); }

std::string NumeroChequeFormatado(std::string_view numero) {
  const std::string d = ZerosEsquerda(Aparar(numero), 7);
  return Copiar(d, 1, 6) + "-" + Copiar(d, 7, 1);
}

std::string PISFormatado(std::string_view pis) {
  const std::string d = ZerosEsquerda(Aparar(pis), 11);
  return Copiar(d, 1, 2) + "." + Copiar(d, 3, 5) + "." + Copiar(d, 8, 3) + "." + Copiar(d, 11, 1);
}

std::string PlacaFormatada(std::string_view placa) {
  const std::string p = MaiusculasASCII(Aparar(placa));
  return Copiar(p, 1, 3) + "-" + Copiar(p, 4, 4);
}

std::string SuframaFormatado(std::string_view suframa) { return std::string(suframa); }

std::string FormatarTelefone(std::string_view telefone, std::string_view ddd) {
  std::string d = SomenteDigitos(telefone);
  // The leading zero is remembered before zeros are stripped, to recognise 0800-style numbers
  // below.
  const bool comecaComZero = !d.empty() && d[0] == '0';
  d = RetirarZerosAEsquerda(d);
  if (d.empty() || d == "0") return "";

  // A number of nine digits or fewer gets the first two characters of ddd in front of it.
  if (d.size() <= 9 && !ddd.empty()) d = Copiar(ddd, 1, 2) + d;
  int n = TamanhoTexto(d);
  // A number longer than 12 digits keeps its first two digits and drops the zeros that follow
  // them.
  if (n > 12) {
    d = Copiar(d, 1, 2) + RetirarZerosAEsquerda(Copiar(d, 3, n));
    n = TamanhoTexto(d);
  }

  std::string_view mascara;
  // For example, "08001234567" is stripped to 10 digits with "00" at positions 2-3 and becomes
  // "0800-123-4567". "11987654321" becomes "(11)98765-4321".
  if (n <= 8)
    mascara = "****-****";
  else if (n == 9)
    mascara = "*****-****";
  else if (n == 10)
    mascara = (comecaComZero && Copiar(d, 2, 2) == "00") ? "****-***-****" : "(**)****-****";
  else if (n == 11)
    mascara = "(**)*****-****";
  else if (n == 12)
    mascara = "+**(**)****-****";
  else
    mascara = "+**(**)*****-****";
  return AplicarMascara(d, mascara);
}

}  // namespace vizu
