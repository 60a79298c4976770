// Drawing helpers shared by the built-in forms: positions in layout pixels
// from a block's top-left, Qt alignment flags by name, and text heights.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "danfe/VIZuRelatorio.h"
#include "foundation/base/Currency.h"
#include "foundation/util/VIZuUtilBase.h"

namespace vizu::tela {

constexpr int kEsquerda = 0x0001;
constexpr int kDireita = 0x0002;
constexpr int kCentroH = 0x0004;
constexpr int kTopo = 0x0020;
constexpr int kBase = 0x0040;
constexpr int kCentroV = 0x0080;

// The light grey of the forms' headings and boxes.
inline const QColor kCinza(221, 221, 221);

// A money value as the forms print it (Brazilian separators).
inline std::string DinheiroDeMoeda(const Currency& c) { return DecimalFormatadoBr(c.ToDouble()); }

inline QString Q(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Metrics of a font on a 96-dpi surface, the resolution the forms draw at.
inline QFontMetricsF Metricas(const QFont& f) {
  static const QImage superficie = [] {
    QImage i(1, 1, QImage::Format_ARGB32);
    const int pontosPorMetro = static_cast<int>(relatorio::kPixelsPorPolegada / 0.0254 + 0.5);
    i.setDotsPerMeterX(pontosPorMetro);
    i.setDotsPerMeterY(pontosPorMetro);
    return i;
  }();
  return QFontMetricsF(f, &superficie);
}

// Width of the widest line of a text.
inline double LarguraTexto(const QString& s, const QFont& f) {
  const QFontMetricsF m = Metricas(f);
  double w = 0;
  for (const QString& linha : s.split(QLatin1Char('\n'))) w = std::max(w, m.horizontalAdvance(linha));
  return w;
}

// Wrapping happens at blanks only, so a word wider than the width (a long
// code, a run of characters without blanks) would be clipped: such a word is
// broken with line breaks where it must, and nothing of it is lost.
inline QString QuebrarPalavrasLongas(const QString& s, const QFont& f, double largura) {
  if (largura <= 2 || s.isEmpty()) return s;
  const QFontMetricsF m = Metricas(f);
  const double limite = largura - 1;
  const double maximo = std::max(1.0, m.maxWidth());
  QString r;
  r.reserve(s.size() + 8);
  qsizetype i = 0;
  while (i < s.size()) {
    if (s[i].isSpace()) {
      r += s[i++];
      continue;
    }
    qsizetype fim = i;
    while (fim < s.size() && !s[fim].isSpace()) ++fim;
    const QString palavra = s.mid(i, fim - i);
    if (palavra.size() * maximo <= limite || m.horizontalAdvance(palavra) <= limite) {
      r += palavra;
    } else {
      QString pedaco;
      for (qsizetype k = 0; k < palavra.size(); ++k) {
        QString c(palavra[k]);
        if (palavra[k].isHighSurrogate() && k + 1 < palavra.size()) c += palavra[++k];
        if (!pedaco.isEmpty() && m.horizontalAdvance(pedaco + c) > limite) {
          r += pedaco;
          r += QLatin1Char('\n');
          pedaco.clear();
        }
        pedaco += c;
      }
      r += pedaco;
    }
    i = fim;
  }
  return r;
}

// A text's height wrapped into a width, in layout pixels.
inline double Altura(std::string_view s, const QFont& f, double largura) {
  return relatorio::AlturaTexto(QuebrarPalavrasLongas(Q(s), f, largura), f, largura);
}

// Drawing inside one block; `fx` stretches the layout's x positions and
// widths (not the type) to the width the block really has.
class TTela {
 public:
  TTela(relatorio::TPintor& p, const QRectF& r, double fx = 1.0)
      : p_(p), o_(r.topLeft()), fx_(fx) {}
  QRectF R(double x, double y, double w, double h) const {
    return QRectF(o_.x() + x * fx_, o_.y() + y, w * fx_, h);
  }
  void Caixa(double x, double y, double w, double h, std::optional<QColor> fundo = std::nullopt) {
    p_.Caixa(R(x, y, w, h), 1.0, fundo);
  }
  void Fundo(double x, double y, double w, double h, const QColor& cor) {
    p_.Caixa(R(x, y, w, h), 0.0, cor);
  }
  void H(double x1, double x2, double y) {
    p_.Linha(QPointF(o_.x() + x1 * fx_, o_.y() + y), QPointF(o_.x() + x2 * fx_, o_.y() + y));
  }
  void V(double x, double y1, double y2) {
    p_.Linha(QPointF(o_.x() + x * fx_, o_.y() + y1), QPointF(o_.x() + x * fx_, o_.y() + y2));
  }
  // A text on one line that is wider than its box takes a smaller type
  // rather than losing its end; a wrapped one breaks its too-long words.
  void Texto(double x, double y, double w, double h, std::string_view s, const QFont& f,
             int alinhamento = kEsquerda | kTopo, bool quebrar = false) {
    if (s.empty()) return;
    const QRectF r = R(x, y, w, h);
    if (quebrar) {
      p_.Texto(r, QuebrarPalavrasLongas(Q(s), f, r.width()), f, alinhamento, true);
      return;
    }
    const QString texto = Q(s);
    const double largura = LarguraTexto(texto, f);
    if (largura > r.width() && largura > 0 && f.pointSizeF() > 0) {
      // Widths do not shrink in proportion with the type at small sizes
      // (hinting rounds each letter): measured again until it fits.
      QFont menor = f;
      double tamanho = f.pointSizeF() * r.width() / largura * 0.97;
      for (int i = 0; i < 20; ++i) {
        menor.setPointSizeF(std::max(1.0, tamanho));
        if (tamanho <= 1.0 || LarguraTexto(texto, menor) <= r.width()) break;
        tamanho *= 0.95;
      }
      p_.Texto(r, texto, menor, alinhamento, false);
      return;
    }
    p_.Texto(r, texto, f, alinhamento, false);
  }
  void Memo(double x, double y, double w, double h, std::string_view s, const QFont& f,
            int alinhamento = kEsquerda | kTopo) {
    Texto(x, y, w, h, s, f, alinhamento, true);
  }
  relatorio::TPintor& Pintor() { return p_; }

 private:
  relatorio::TPintor& p_;
  QPointF o_;
  double fx_;
};

}  // namespace vizu::tela
