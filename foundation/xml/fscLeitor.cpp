#include "foundation/xml/fscLeitor.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "foundation/util/VIZuUtilBase.h"
#include "foundation/util/VIZuUtilDateTime.h"
#include "foundation/fiscal/fscAuxiliar.h"
#include "foundation/util/VIZuUtilInterno.h"

namespace vizu {

namespace {

std::size_t Buscar(std::string_view texto, std::string_view busca, std::size_t de = 0) {
  return BuscarTrecho(texto, busca, de);
}

// Byte length of the first n code points of s (all of s when shorter).
std::size_t BytesDosCaracteres(std::string_view s, int n) {
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    --n;
  }
  return i;
}

// Position of the first closing tag "</tag>", or of "</tag:" when that is
// absent; none of either starts before de.
std::size_t PosicaoFechamento(std::string_view fonte, const std::string& fecha,
                              const std::string& fechaComDoisPontos, std::size_t de = 0) {
  std::size_t k = Buscar(fonte, fecha, de);
  if (k == std::string_view::npos) k = Buscar(fonte, fechaComDoisPontos, de);
  return k;
}

int InteiroEstrito(std::string_view s) {
  std::string t(s);
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool ok = i < t.size() && t.size() - i <= 9;
  for (std::size_t j = i; ok && j < t.size(); ++j) ok = t[j] >= '0' && t[j] <= '9';
  if (!ok) throw EConversaoInvalida("'" + t + "' não é um valor inteiro válido");
  return std::stoi(t);
}

// Component at 1-based character position pos, n characters long.
int Parte(const std::string& s, int pos, int n) { return InteiroEstrito(Copiar(s, pos, n)); }

int ParteOuZero(const std::string& s, int pos, int n) {
  try {
    return Parte(s, pos, n);
  } catch (const EConversaoInvalida&) {
    return 0;
  }
}

TDateTime LerDataHora(const std::string& s) {
  if (s.find('/') == std::string::npos) {
    return EncodeDateTime(Parte(s, 1, 4), Parte(s, 6, 2), Parte(s, 9, 2), Parte(s, 12, 2),
                          Parte(s, 15, 2), ParteOuZero(s, 18, 2));
  }
  const int dia = Parte(s, 1, 2), mes = Parte(s, 4, 2), ano = Parte(s, 7, 4);
  const std::string onze = Copiar(s, 11, 1);
  if (onze == "T" || onze == " ")
    return EncodeDateTime(ano, mes, dia, Parte(s, 12, 2), Parte(s, 15, 2), ParteOuZero(s, 18, 2));
  return EncodeDateTime(ano, mes, dia, Parte(s, 11, 2), Parte(s, 14, 2), ParteOuZero(s, 17, 2));
}

// Integer kinds keep the sign of the content: a leading minus makes the
// number negative; every other non-digit is ignored.
bool LerInteiroDoConteudo(const std::string& conteudo, std::int64_t& r) {
  const std::string digitos = SomenteDigitos(conteudo);
  if (digitos.empty()) return false;
  const bool negativo = ComecaCom(conteudo, "-") || ComecaCom(conteudo, "\xE2\x88\x92");  // U+2212
  return TValorCampo((negativo ? "-" : "") + digitos).LerInteiro(r);
}

int CasasImplicitas(TfscTipoCampo tipo) {
  switch (tipo) {
    case tcDe2: return 2;
    case tcDe3: return 3;
    case tcDe4: return 4;
    case tcDe5: return 5;
    case tcDe6: return 6;
    case tcDe7: return 7;
    case tcDe8: return 8;
    case tcDe10: return 10;
    default: return 0;
  }
}

std::string JuntarLinhasCRLF(std::string_view s) {
  std::string r;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t k = s.find_first_of("\r\n", i);
    if (k == std::string_view::npos) {
      r.append(s.substr(i));
      r += "\r\n";
      break;
    }
    r.append(s.substr(i, k - i));
    r += "\r\n";
    i = k + 1;
    if (s[k] == '\r' && i < s.size() && s[i] == '\n') ++i;
  }
  return r;
}


using interno::ApararVista;

std::string_view ApararDireitaVista(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
  return s.substr(0, n);
}

// A decimal field's content as a number, 0 when it is none. Plain contents,
// "[-]digits[.digits]" with at most 15 digits, are read here: their digits
// make an exact integer, and one division by an exact power of ten rounds
// it to the nearest double as the general reading does.
double LerDecimal(std::string_view s) {
  static constexpr double kPotencias[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negativo = !s.empty() && s[0] == '-';
  if (negativo) ++i;
  std::uint64_t mantissa = 0;
  int digitos = 0, casas = 0;
  bool ponto = false, simples = i < s.size();
  for (; simples && i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      ++digitos;
      if (ponto) ++casas;
    } else if (c == '.' && !ponto) {
      ponto = true;
    } else {
      simples = false;
    }
  }
  if (simples && digitos > 0 && digitos <= 15) {
    const double v = static_cast<double>(mantissa) / kPotencias[casas];
    return negativo ? -v : v;
  }
  return DecimalDeTextoOuPadrao(s, 0);
}

unsigned char MaiusculaASCII(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
}

// Eight bytes with their ASCII lower-case letters made upper case; other
// bytes (UTF-8 sequences among them) stay as they are.
std::uint64_t MaiusculasDe8(std::uint64_t w) {
  constexpr std::uint64_t k7F = 0x7F7F7F7F7F7F7F7Full, k80 = 0x8080808080808080ull;
  const std::uint64_t baixos = w & k7F;
  const std::uint64_t desdeA = baixos + 0x1F1F1F1F1F1F1F1Full;  // high bit: >= 'a'
  const std::uint64_t depoisZ = baixos + 0x0505050505050505ull;  // high bit: > 'z'
  const std::uint64_t minusculas = desdeA & ~depoisZ & ~w & k80;
  return w - (minusculas >> 2);
}

template <class T>
T Carregar(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The 1 to 8 bytes at p as one word, by loads that stay within them.
std::uint64_t Palavra(const char* p, std::size_t n) {
  if (n >= 8) return Carregar<std::uint64_t>(p);
  if (n >= 4) {
    return std::uint64_t{Carregar<std::uint32_t>(p)} |
           (std::uint64_t{Carregar<std::uint32_t>(p + n - 4)} << (8 * (n - 4)));
  }
  if (n >= 2) {
    return std::uint64_t{Carregar<std::uint16_t>(p)} |
           (std::uint64_t{Carregar<std::uint16_t>(p + n - 2)} << (8 * (n - 2)));
  }
  return n == 1 ? static_cast<unsigned char>(*p) : 0;
}

// Hash of the ASCII upper-case form, eight bytes at a time: tag names are
// short, and a byte-by-byte hash was most of the cost of a lookup.
inline std::size_t HashMaiusculo(std::string_view s) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const std::size_t n = s.size();
  const char* p = s.data();
  std::uint64_t h = n * kMul;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ MaiusculasDe8(Carregar<std::uint64_t>(p + i))) * kMul;
    h ^= h >> 29;
  }
  if (i < n) {
    // The last bytes; when the name is longer, the word ending with it,
    // shifted down to them.
    const std::size_t resto = n - i;
    const std::uint64_t w =
        n >= 8 ? Carregar<std::uint64_t>(p + n - 8) >> (8 * (8 - resto)) : Palavra(p, resto);
    h = (h ^ MaiusculasDe8(w)) * kMul;
  }
  h ^= h >> 32;
  return static_cast<std::size_t>(h ^ (h >> 17));
}

}  // namespace

std::size_t detalhe::HashNomeTagPorPalavras(std::string_view s) { return HashMaiusculo(s); }

namespace {

// The two texts are equal under ASCII case folding.
bool IgualMaiusculo(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (MaiusculaASCII(a[i]) != MaiusculaASCII(b[i])) return false;
  return true;
}

}  // namespace

std::size_t BuscarTrecho(std::string_view texto, std::string_view busca, std::size_t de) {
  constexpr std::size_t npos = std::string_view::npos;
  if (de > texto.size()) return npos;
  const std::size_t m = busca.size();
  if (m == 0) return de;
  const std::size_t n = texto.size() - de;
  if (m > n) return npos;
  const char* s = texto.data() + de;
  if (m == 1) {
    const void* p = std::memchr(s, busca[0], n);
    return p == nullptr ? npos : de + static_cast<std::size_t>(static_cast<const char*>(p) - s);
  }
  // Long patterns go to the C library, whose search stays linear whatever
  // the text; a short one is checked in full only where two of its bytes
  // match, sixteen starting points at a time. The bytes compared are the
  // last and the first of a name: "<" and "/" are everywhere in markup.
  if (m > 64) {
    const void* p = ::memmem(s, n, busca.data(), m);
    return p == nullptr ? npos : de + static_cast<std::size_t>(static_cast<const char*>(p) - s);
  }
  const std::size_t ultimo = m - 1;
  std::size_t a = 0;
  if (busca[0] == '<') a = (m > 3 && busca[1] == '/') ? 2 : 1;
  if (a >= ultimo) a = 0;
  const std::size_t limite = n - m;  // the last starting point
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(busca[a]);
  const __m128i vz = _mm_set1_epi8(busca[ultimo]);
  for (; i + 15 <= limite; i += 16) {
    const __m128i ba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + a));
    const __m128i bz = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + ultimo));
    auto mascara = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(ba, va), _mm_cmpeq_epi8(bz, vz))));
    while (mascara != 0) {
      const auto k = static_cast<std::size_t>(__builtin_ctz(mascara));
      if (std::memcmp(s + i + k, busca.data(), m) == 0) return de + i + k;
      mascara &= mascara - 1;
    }
  }
#endif
  for (; i <= limite; ++i)
    if (s[i + a] == busca[a] && s[i + ultimo] == busca[ultimo] &&
        std::memcmp(s + i, busca.data(), m) == 0)
      return de + i;
  return npos;
}

TLeitorConversao& LeitorConversao() {
  static TLeitorConversao gancho = nullptr;
  return gancho;
}

bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
  std::ifstream f(CaminhoArquivo, std::ios::binary);
  if (!f) throw std::runtime_error("Não foi possível abrir o arquivo: " + CaminhoArquivo);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw std::runtime_error("Não foi possível ler o arquivo: " + CaminhoArquivo);

  Arquivo = JuntarLinhasCRLF(BytesParaTexto(bytes));
  return true;
}

bool TLeitor::CarregarArquivo(std::istream& Stream) {
  std::ostringstream s;
  s << Stream.rdbuf();
  Arquivo = s.str();
  return true;
}

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim,
                             int item) {
  return rExtraiGrupo(nivel, TagInicio, TagFim, item) ? Grupo : std::string();
}

bool TLeitor::rExtraiGrupo(int nivel, std::string_view TagInicio, std::string_view TagFim,
                           int item) {
  return ExtrairGrupo(nivel, TagInicio, TagFim, item, 0);
}

bool TLeitor::rExtraiGrupoFechado(int nivel, const TNomeCampo& TagInicio) {
  if (nivel < 1 || nivel >= kNiveis)
    throw std::out_of_range("rExtrai: nível fora da lista (" + std::to_string(nivel) + ")");
  const std::string_view nome = TagInicio.Nome();
  const std::size_t nivelFonte = static_cast<std::size_t>(nivel - 1);
  const std::string_view fonte = nivelFonte == 0 ? Arquivo : FNiveis[nivelFonte];
  auto ausente = [&] {
    Grupo.clear();
    FUltimoNivel = 0;
    return false;
  };

  // A text cut out of level 1 is looked up in the index of level 1, when it
  // is there already. A closing tag of this very name (in this case) gives
  // the place the search for it starts; without any, a text search for
  // "</" + name could only find a longer name beginning alike, and the group
  // would then be found only where it opens within the first characters of
  // the text (the reading of a group without its closing tag).
  const TOrigem& origem = FOrigens[nivelFonte];
  if (nivelFonte >= 1 && !nome.empty() && TagInicio.Indexavel() && origem.valida &&
      origem.geracao == FGeracoes[1] && FIndiceNivel1Valido &&
      FIndiceNivel1Geracao == FGeracoes[1] && FIndiceNivel1.Pronto() &&
      !FIndiceNivel1.FechamentoComDoisPontos()) {
    const std::string_view base = FNiveis[1];
    const TIndiceTags::Entrada* en = FIndiceNivel1.Procurar(base, nome, TagInicio.Hash());
    const std::size_t k =
        en == nullptr ? std::string::npos
                      : FIndiceNivel1.Primeira(*en, true, origem.posicao, origem.posicao + fonte.size());
    if (k == std::string::npos) {
      // "<" + name + one of ">", " ", ":", wholly within the first
      // characters.
      const std::string_view inicio = fonte.substr(0, BytesDosCaracteres(fonte, TamanhoTexto(nome) + 3));
      bool abre = false;
      for (std::size_t p = 0; !abre && p + nome.size() + 2 <= inicio.size(); ++p) {
        const char depois = inicio[p + 1 + nome.size()];
        abre = inicio[p] == '<' && inicio.substr(p + 1, nome.size()) == nome &&
               (depois == '>' || depois == ' ' || depois == ':');
      }
      if (!abre) return ausente();
    } else if (base.substr(k + 2, nome.size()) == nome) {
      return ExtrairGrupo(nivel, nome, "", 1, k - origem.posicao);
    }
  }
  const std::size_t fecha = Buscar(fonte, "</" + std::string(nome));
  if (fecha == std::string_view::npos) return ausente();
  return ExtrairGrupo(nivel, nome, "", 1, fecha);
}

bool TLeitor::ExtrairGrupo(int nivel, std::string_view TagInicio, std::string_view TagFim,
                           int item, std::size_t fechamentoDesde) {
  if (nivel < 1 || nivel >= kNiveis)
    throw std::out_of_range("rExtrai: nível fora da lista (" + std::to_string(nivel) + ")");
  const std::string inicio = Aparar(TagInicio);
  std::string fim = Aparar(TagFim);
  if (fim.empty()) fim = inicio;

  // Level 0 is the text itself, searched where it lies.
  const std::size_t nivelFonte = static_cast<std::size_t>(nivel - 1);
  const std::string& textoFonte = nivelFonte == 0 ? Arquivo : FNiveis[nivelFonte];
  std::string_view fonte = textoFonte;
  Grupo.clear();
  FUltimoNivel = 0;

  const std::string fecha = "</" + fim + ">";
  const std::string fechaNs = "</" + fim + ":";
  const int tamFim = TamanhoTexto(fim);

  // The item-th group follows item - 1 closing tags. A text with fewer has
  // no such group: counting on past a missing closing tag would find the
  // last group again and again.
  if (item > 1) {
    const int pular = item - 1;
    TCursor& c = FCursores[nivelFonte];
    const bool continua = c.fecha == fecha && c.itensPulados >= 0 &&
                          c.itensPulados <= pular && c.dados == textoFonte.data() &&
                          c.tamanho == textoFonte.size() &&
                          c.geracao == FGeracoes[nivelFonte] && c.posicao <= fonte.size() &&
                          (c.itensPulados == 0 ||
                           fonte.substr(c.posicao - fecha.size(), fecha.size()) == fecha);
    std::size_t de = continua ? c.posicao : 0;
    int pulados = continua ? c.itensPulados : 0;
    for (; pulados < pular; ++pulados) {
      const std::size_t k = Buscar(fonte, fecha, de);
      if (k == std::string_view::npos) break;
      de = k + fecha.size();
    }
    c.fecha = fecha;
    c.geracao = FGeracoes[nivelFonte];
    c.dados = textoFonte.data();
    c.tamanho = textoFonte.size();
    c.itensPulados = pulados;
    c.posicao = de;
    if (pulados < pular) return false;
    fonte.remove_prefix(de);
  }

  // Through the first closing tag and one character more.
  const std::size_t primeiroFecha =
      PosicaoFechamento(fonte, fecha, fechaNs, item > 1 ? 0 : fechamentoDesde);
  std::size_t e = primeiroFecha;
  if (e == std::string_view::npos)
    fonte = fonte.substr(0, BytesDosCaracteres(fonte, tamFim + 3));
  else
    fonte = fonte.substr(0, e + BytesDosCaracteres(fonte.substr(e), tamFim + 4));

  std::size_t abre = std::string_view::npos;
  for (const std::string& forma : {"<" + inicio + ">", "<" + inicio + " ", "<" + inicio + ":"}) {
    abre = Buscar(fonte, forma);
    if (abre != std::string_view::npos) break;
  }
  if (abre == std::string_view::npos) return false;

  // An opening before the first closing tag closes there: that is where the
  // search from the opening would stop.
  if (primeiroFecha != std::string_view::npos && abre < primeiroFecha)
    e = primeiroFecha - abre;
  else
    e = PosicaoFechamento(fonte.substr(abre), fecha, fechaNs);
  fonte.remove_prefix(abre);
  const std::string_view resultado = ApararDireitaVista(
      e == std::string_view::npos ? fonte.substr(0, BytesDosCaracteres(fonte, tamFim + 2))
                                  : fonte.substr(0, e + fecha.size()));

  const std::size_t n = static_cast<std::size_t>(nivel);
  FNiveis[n].assign(resultado);
  ++FGeracoes[n];
  if (n == 1) {
    FOrigens[1] = TOrigem{true, FGeracoes[1], 0};
  } else {
    const TOrigem& o = FOrigens[nivelFonte];
    const std::size_t aqui = static_cast<std::size_t>(fonte.data() - textoFonte.data());
    FOrigens[n] = o.valida && o.geracao == FGeracoes[1] ? TOrigem{true, o.geracao, o.posicao + aqui}
                                                         : TOrigem{};
  }
  FUltimoNivel = nivel;
  Grupo.assign(FNiveis[n]);
  return true;
}

void TLeitor::TIndiceTags::Montar(std::string_view t) {
  // Positions are kept in 32 bits; a larger text is searched directly.
  pronto_ = false;
  doisPontos_ = false;
  if (t.size() >= std::numeric_limits<std::uint32_t>::max() / 2) return;
  std::size_t candidatos = 0;
  for (const char c : t) candidatos += c == '<';
  std::size_t capacidade = 8;
  while (capacidade < 2 * candidatos + 1) capacidade *= 2;
  // The table is kept between builds (readers index one group after
  // another): an entry belongs to this build when it carries its mark, so
  // nothing has to be cleared.
  if (tabela_.size() < capacidade) {
    tabela_.assign(capacidade, Entrada{});
    marca_ = 0;
  }
  if (++marca_ == 0) {
    for (Entrada& en : tabela_) en.marca = 0;
    marca_ = 1;
  }
  usadas_.clear();
  // Two words a tag: slot and kind, position.
  if (ocorrencias_.size() < 2 * candidatos) ocorrencias_.resize(2 * candidatos);
  std::size_t m = 0;
  const std::size_t mascara = tabela_.size() - 1;

  const std::size_t n = t.size();
  std::size_t i = t.find('<');
  while (i != std::string_view::npos) {
    // The key runs to the next ">"; a "<" first means this one opens no tag.
    std::size_t j = i + 1;
    while (j < n && t[j] != '>' && t[j] != '<') ++j;
    const bool fechamento = i + 1 < n && t[i + 1] == '/';
    if (fechamento)
      for (std::size_t k = i + 2; k < j && !doisPontos_; ++k) doisPontos_ = t[k] == ':';
    if (j < n && t[j] == '>') {
      const std::size_t ini = i + 1 + (fechamento ? 1 : 0);
      const std::string_view nome = t.substr(ini, j - ini);
      const std::size_t hash = HashMaiusculo(nome);
      for (std::size_t h = hash & mascara;; h = (h + 1) & mascara) {
        Entrada& en = tabela_[h];
        if (en.marca != marca_) {
          en.inicio = static_cast<std::uint32_t>(ini);
          en.tamanho = static_cast<std::uint32_t>(nome.size());
          en.hash = static_cast<std::uint32_t>(hash);
          en.marca = marca_;
          en.quantidade[0] = en.quantidade[1] = 0;
          usadas_.push_back(static_cast<std::uint32_t>(h));
        } else if (en.hash != static_cast<std::uint32_t>(hash) ||
                   !IgualMaiusculo(t.substr(en.inicio, en.tamanho), nome)) {
          continue;
        }
        ++en.quantidade[fechamento];
        ocorrencias_[m++] = static_cast<std::uint32_t>(2 * h + (fechamento ? 1 : 0));
        ocorrencias_[m++] = static_cast<std::uint32_t>(i);
        break;
      }
      // Contents between tags are mostly short: a plain walk over the first
      // bytes, the library's search beyond them.
      i = j + 1;
      const std::size_t curto = std::min(n, i + 16);
      while (i < curto && t[i] != '<') ++i;
      if (i == curto) i = t.find('<', i);
    } else {
      i = j < n ? j : std::string_view::npos;
    }
  }

  // The positions of each entry and kind side by side, in the order of the
  // text.
  std::uint32_t soma = 0;
  for (std::uint32_t h : usadas_) {
    Entrada& en = tabela_[h];
    for (int k = 0; k < 2; ++k) {
      en.primeira[k] = soma;
      soma += en.quantidade[k];
      en.quantidade[k] = 0;
    }
  }
  posicoes_.resize(soma);
  for (std::size_t k = 0; k < m; k += 2) {
    Entrada& en = tabela_[ocorrencias_[k] / 2];
    const std::uint32_t tipo = ocorrencias_[k] % 2;
    posicoes_[en.primeira[tipo] + en.quantidade[tipo]++] = ocorrencias_[k + 1];
  }
  pronto_ = true;
}

const TLeitor::TIndiceTags::Entrada* TLeitor::TIndiceTags::Procurar(std::string_view texto,
                                                                     std::string_view nome,
                                                                     std::size_t hash) const {
  if (!pronto_) return nullptr;
  const std::size_t mascara = tabela_.size() - 1;
  for (std::size_t h = hash & mascara;; h = (h + 1) & mascara) {
    const Entrada& en = tabela_[h];
    if (en.marca != marca_) return nullptr;
    if (en.hash == static_cast<std::uint32_t>(hash) &&
        IgualMaiusculo(texto.substr(en.inicio, en.tamanho), nome))
      return &en;
  }
}

std::size_t TLeitor::TIndiceTags::Primeira(const Entrada& en, bool fechamento, std::size_t de,
                                           std::size_t ate) const {
  const int k = fechamento ? 1 : 0;
  const std::uint32_t* inicio = posicoes_.data() + en.primeira[k];
  const std::uint32_t* fim = inicio + en.quantidade[k];
  const std::uint32_t* p = inicio;
  // Most names occur once or twice in a group: a short walk, else a search.
  if (en.quantidade[k] > 8)
    p = std::lower_bound(inicio, fim, de);
  else
    while (p != fim && *p < de) ++p;
  // "<" + name + ">", with "/" in a closing; a later one lies further still.
  if (p == fim || *p + std::size_t{en.tamanho} + 2 + static_cast<std::size_t>(k) > ate)
    return std::string_view::npos;
  return *p;
}

TValorCampo TLeitor::rCampo(TfscTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
  return LerCampo(Tipo, TNomeCampo::DeTexto(TAG), TAGparada, false);
}

TValorCampo TLeitor::rCampoDoGrupoLido(TfscTipoCampo Tipo, const TNomeCampo& TAG) {
  return LerCampo(Tipo, TAG, "", true);
}

void TLeitor::AtribuirGrupo(std::string_view texto) {
  Grupo.assign(texto);
  FUltimoNivel = 0;
}

TValorCampo TLeitor::LerCampo(TfscTipoCampo Tipo, const TNomeCampo& TAG,
                              std::string_view TAGparada, bool grupoLido) {
  // The name as written; the index compares names case-blind. Where the
  // upper-case name is needed (a search in the text, the hook, a message),
  // "/" and the name are built in a buffer kept between calls.
  const std::string_view nome = TAG.Nome();
  bool chaveFeita = false;
  auto fechaTag = [&]() -> std::string_view {
    if (!chaveFeita) {
      FChave.resize(nome.size() + 1);
      FChave[0] = '/';
      for (std::size_t i = 0; i < nome.size(); ++i) FChave[i + 1] = static_cast<char>(MaiusculaASCII(nome[i]));
      chaveFeita = true;
    }
    return FChave;
  };
  auto tagLida = [&] { return fechaTag().substr(1); };
  // Readers call rCampo many times on one group: its tags are indexed once,
  // until the group changes. A group rExtrai cut out of level 1 (unchanged
  // since) is looked up in the index of level 1, within its bounds.
  const TIndiceTags* indice = &FIndice;
  std::string_view base;
  std::size_t de = 0;
  const TOrigem* origem = FUltimoNivel > 0 ? &FOrigens[static_cast<std::size_t>(FUltimoNivel)] : nullptr;
  if (origem != nullptr && origem->valida && origem->geracao == FGeracoes[1] &&
      (grupoLido ? Grupo.size() == FNiveis[static_cast<std::size_t>(FUltimoNivel)].size()
                 : Grupo == FNiveis[static_cast<std::size_t>(FUltimoNivel)])) {
    // A caller that promised to change Grupo only through this reader and
    // did otherwise is caught here by the tests.
    assert(Grupo == FNiveis[static_cast<std::size_t>(FUltimoNivel)]);
    if (!FIndiceNivel1Valido || FIndiceNivel1Geracao != FGeracoes[1]) {
      FIndiceNivel1.Montar(FNiveis[1]);
      FIndiceNivel1Valido = true;
      FIndiceNivel1Geracao = FGeracoes[1];
    }
    indice = &FIndiceNivel1;
    base = FNiveis[1];
    de = origem->posicao;
  } else {
    if (!FIndiceValido || Grupo != FGrupoBase) {
      FGrupoBase = Grupo;
      FIndice.Montar(FGrupoBase);
      FIndiceValido = true;
    }
    base = FGrupoBase;
  }
  const std::size_t ate = de + Grupo.size();

  // 1-based position of "<" + name + ">" (with "/" before the name in a
  // closing tag) in the upper-cased group, 0 when absent (byte offsets: the
  // searched texts all begin with "<", so they match on character
  // boundaries). A name holding "<" or ">", or beginning with "/", is no
  // name of the index and is searched for in the text.
  std::string maiusculo;
  auto noTexto = [&](std::string_view chave) -> std::size_t {
    if (maiusculo.empty()) maiusculo = MaiusculasASCII(Grupo);
    const std::size_t k = Buscar(maiusculo, "<" + std::string(chave) + ">");
    return k == std::string::npos ? 0 : k + 1;
  };
  auto noIndice = [&](const TIndiceTags::Entrada* en, bool fechamento) -> std::size_t {
    if (en == nullptr) return 0;
    const std::size_t k = indice->Primeira(*en, fechamento, de, ate);
    return k == std::string::npos ? 0 : k - de + 1;
  };
  // Without its closing tag an element has no content, wherever it opens:
  // most fields a reader asks for are absent, and cost this one lookup.
  const bool tagIndexavel = indice->Pronto() && TAG.Indexavel();
  const TIndiceTags::Entrada* entrada =
      tagIndexavel ? indice->Procurar(base, nome, TAG.Hash()) : nullptr;
  std::string_view conteudo;
  const std::size_t posFecha = tagIndexavel ? noIndice(entrada, true) : noTexto(fechaTag());
  if (posFecha > 0) {
    const std::size_t ini = tagIndexavel ? noIndice(entrada, false) : noTexto(tagLida());
    std::size_t fim;
    const TNomeCampo parada = TNomeCampo::DeTexto(TAGparada);
    if (!parada.Nome().empty()) {
      fim = indice->Pronto() && parada.Indexavel()
                ? noIndice(indice->Procurar(base, parada.Nome(), parada.Hash()), false)
                : noTexto(MaiusculasASCII(parada.Nome()));
      if (fim == 0) fim = ini;
    } else {
      fim = posFecha;
    }
    if (fim >= ini) {
      std::size_t comeco;  // byte offset where the content starts
      if (ini > 0) {
        comeco = ini - 1 + nome.size() + 2;  // after "<" + tag + ">"
      } else {
        // The element carries attributes: after the last ">" before fim.
        std::size_t k = fim == 0 ? std::string::npos : Grupo.rfind('>', fim - 1);
        comeco = k == std::string::npos ? 0 : k + 1;
      }
      if (posFecha - 1 >= comeco)
        conteudo = ApararVista(std::string_view(Grupo).substr(comeco, posFecha - 1 - comeco));
    }
  }

  // The hook gets its own copies, and the reading goes on from them: the
  // hook may use this reader, which changes the key and the group.
  std::string tagDoGancho, conteudoDoGancho;
  bool ganchoChamado = false;
  if (TLeitorConversao gancho = LeitorConversao()) {
    ganchoChamado = true;
    tagDoGancho.assign(tagLida());
    conteudoDoGancho.assign(conteudo);
    conteudo = conteudoDoGancho;
    TValorCampo resultado;
    bool tratado = false;
    gancho(Tipo, tagDoGancho, conteudoDoGancho, resultado, tratado);
    if (tratado) return resultado;
  }

  switch (Tipo) {
    case tcStr: return TValorCampo(DecodificarTextoXml(conteudo));
    case tcEsp: return TValorCampo(std::string(conteudo));
    case tcInt:
    case tcInt64: {
      std::int64_t v = 0;
      if (!LerInteiroDoConteudo(std::string(conteudo), v)) v = 0;
      if (Tipo == tcInt && (v < std::numeric_limits<std::int32_t>::min() ||
                            v > std::numeric_limits<std::int32_t>::max())) v = 0;
      return TValorCampo(v);
    }
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe7:
    case tcDe8:
    case tcDe10:
      if (conteudo.empty()) return TValorCampo(0.0);
      if (FloatIsIntString)
        return TValorCampo(DecimalComCasasImplicitas(conteudo, CasasImplicitas(Tipo)));
      return TValorCampo(LerDecimal(conteudo));
    case tcBoolStr:
    case tcStrOrig:
    case tcNumStr:
    case tcDe1:
      if (!ganchoChamado) tagDoGancho.assign(tagLida());
      throw ELeitorConteudoInvalido("Tag <" + tagDoGancho + "> com conteúdo inválido. " +
                                    std::string(conteudo));
    default: break;
  }

  // Date and time kinds.
  if (conteudo.empty()) return TValorCampo::DeDataHora(0);
  const std::string s(conteudo);
  TDateTime r = 0;
  switch (Tipo) {
    case tcDat: r = EncodeDate(Parte(s, 1, 4), Parte(s, 6, 2), Parte(s, 9, 2)); break;
    case tcDatHor: r = LerDataHora(s); break;
    case tcHor: r = EncodeTime(Parte(s, 1, 2), Parte(s, 4, 2), Parte(s, 7, 2)); break;
    case tcDatCFe: r = EncodeDate(Parte(s, 1, 4), Parte(s, 5, 2), Parte(s, 7, 2)); break;
    case tcHorCFe: r = EncodeTime(Parte(s, 1, 2), Parte(s, 3, 2), Parte(s, 5, 2)); break;
    case tcDatVcto: r = EncodeDate(Parte(s, 7, 4), Parte(s, 4, 2), Parte(s, 1, 2)); break;
    case tcDatHorCFe:
      r = EncodeDateTime(Parte(s, 1, 4), Parte(s, 5, 2), Parte(s, 7, 2), Parte(s, 9, 2),
                         Parte(s, 11, 2), Parte(s, 13, 2));
      break;
    case tcDatBol: r = EncodeDate(Parte(s, 5, 4), Parte(s, 3, 2), Parte(s, 1, 2)); break;
    default: break;
  }
  return TValorCampo::DeDataHora(r);
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
  std::string r = rCampo(tcStr, "CNPJ", TAGparada).Texto();
  if (Aparar(r).empty()) r = rCampo(tcStr, "CPF", TAGparada).Texto();
  return r;
}

TValorCampo TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
  const std::string atributo = Aparar(Atributo);
  if (atributo.empty()) return TValorCampo(std::string());
  const std::string tag = Aparar(Tag);

  const std::size_t t = tag.empty() ? std::string::npos : Grupo.find(tag);
  auto buscar = [&](std::size_t de) {
    if (TerminaCom(atributo, "=")) return Grupo.find(atributo, de);
    std::size_t k = Grupo.find(atributo + "=", de);
    if (k == std::string::npos) k = Grupo.find(atributo + " ", de);
    return k;
  };
  std::size_t a = buscar(0);
  if (t != std::string::npos && (a == std::string::npos || a < t)) a = buscar(t);
  if (a == std::string::npos) return TValorCampo(std::string());

  const std::string resto = Aparar(std::string_view(Grupo).substr(a + atributo.size()));
  const std::size_t q = resto.find_first_of("\"'");
  if (q == std::string::npos) return TValorCampo(std::string());
  const std::size_t q2 = resto.find(resto[q], q + 1);
  if (q2 == std::string::npos) return TValorCampo(std::string());
  const std::string valor = ApararEsquerda(std::string_view(resto).substr(q + 1, q2 - q - 1));
  return TValorCampo(DecodificarTextoXml(valor));
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) const {
  return PosicaoUltima(SubStr, S);
}

void TLeitor::GroupStore() { FGrupos.push_back(Grupo); }

void TLeitor::GroupRestore(bool ARemoveLast) {
  FUltimoNivel = 0;
  if (FGrupos.empty()) {
    Grupo = Arquivo;
    return;
  }
  Grupo = FGrupos.back();
  if (ARemoveLast) FGrupos.pop_back();
}

}  // namespace vizu
