#!/usr/bin/env python3
"""Writes the two constant texts that every Numbers '09 document of the Numbers writer carries:

  Resource/NumbersRes/DefaultStyles.xml    the built-in style sheet ("sf:styles"), from which the
                                           styles the writer generates inherit;
  Resource/NumbersRes/TablePrototypes.xml  the table-prototype library, the document information
                                           and the (empty) custom cell formats.

Both are written one tag per line; the writer joins the lines (it drops every line break), so the
text it embeds has no white space between tags. Run it again after changing the description below:

  python3 scripts/make-numbers-templates.py

Identifiers: every element with an id carries its family (the element's name) and a number. The
named styles carry fixed numbers; every other element takes the next number of its family, counted
in the order in which the elements open. The style sheet counts its families from 0 and stays at or
below the highest number of each family given in FAMILY_MAX; the prototypes count each family from
the start given in PROTO_RANGES and must end exactly at its end. The writer's own numbering starts
above both (geometries from 21, strokes and patterns from 225, table models at table number + 7).
"""

import os
import sys

# ---- XML pieces -------------------------------------------------------------------------------


class El:
    def __init__(self, name, attrs=None, children=None):
        self.name = name
        self.attrs = dict(attrs or {})
        self.children = list(children or [])

    def lines(self, out):
        keys = sorted(self.attrs, key=lambda k: (":" in k, k))
        text = "<" + self.name + "".join(' %s="%s"' % (k, self.attrs[k]) for k in keys)
        if not self.children:
            out.append(text + "/>")
            return
        out.append(text + ">")
        for child in self.children:
            child.lines(out)
        out.append("</" + self.name + ">")


class Ids:
    """Per-family counters; `fixed` numbers come from the tables of named styles."""

    def __init__(self, starts=None):
        self.next = dict(starts or {})
        self.used = {}

    def take(self, family, fixed=None):
        if fixed is None:
            fixed = self.next.get(family, 0)
            self.next[family] = fixed + 1
        self.used.setdefault(family, []).append(fixed)
        return "%s-%d" % (family, fixed)


def P(name, value):
    """A property element holding one value (None: empty, i.e. not set)."""
    if value is None:
        return El(name)
    return El(name, children=[value])


def null():
    return El("sf:null")


def num(value, kind, in_array=False):
    attrs = {"sfa:number": value, "sfa:type": kind}
    if in_array:
        attrs["sfa:sfclass"] = "number"
    return El("sf:number", attrs)


def string(value):
    return El("sf:string", {"sfa:string": value})


def rgb(r, g, b, a="1"):
    return El("sf:color", {"sfa:r": r, "sfa:g": g, "sfa:b": b, "sfa:a": a, "sfa:sfclass": "color",
                           "xsi:type": "sfa:calibrated-rgb-color-type"})


def white(w, a="1"):
    return El("sf:color", {"sfa:w": w, "sfa:a": a, "sfa:sfclass": "color",
                           "xsi:type": "sfa:calibrated-white-color-type"})


def black():
    return rgb("0", "0", "0")


def ref(kind, target):
    return El(kind + "-ref", {"sfa:IDREF": target})


def style(ids, element, ident, fixed, props, parent=None, extra=None):
    attrs = {"sf:ident": ident, "sfa:ID": ids.take(element, fixed)}
    if parent:
        attrs["sf:parent-ident"] = parent
    attrs.update(extra or {})
    el = El(element, attrs)
    el.children.append(El("sf:property-map", children=props() if callable(props) else props))
    return el


def id_of(el):
    return el.attrs["sfa:ID"]


# ---- built-in style sheet ---------------------------------------------------------------------

PARA_PROPS = ["sf:fontName", "sf:fontSize", "sf:fontColor", "sf:bold", "sf:italic", "sf:capitalization",
              "sf:underline", "sf:underlineWidth", "sf:underlineColor", "sf:word_underline", "sf:strikethru",
              "sf:strikethruWidth", "sf:strikethruColor", "sf:word_strikethrough", "sf:hidden", "sf:outline",
              "sf:outlineColor", "sf:baselineShift", "sf:kerning", "sf:tracking", "sf:superscript",
              "sf:textBackground", "sf:language", "sf:textShadow", "sf:ligatures", "sf:atsuFontFeatures",
              "sf:writingDirection", "sf:firstLineIndent", "sf:leftIndent", "sf:rightIndent",
              "sf:defaultTabStops", "sf:tabs", "sf:lineSpacing", "sf:alignment", "sf:spaceBefore",
              "sf:spaceAfter", "sf:keepLinesTogether", "sf:keepWithNext", "sf:pageBreakBefore",
              "sf:widowControl", "sf:hyphenate", "sf:paragraphFill", "sf:followingParagraphStyle",
              "sf:listStyle", "sf:firstTopicNumber", "sf:decimalTab", "sf:tocStyle", "sf:showInTOC",
              "sf:paragraphBorderType", "sf:paragraphStroke", "sf:paragraphRuleWidth",
              "sf:paragraphRuleOffset", "sf:outlineLevel", "sf:outlineStyleType"]
OBJECT_PROPS = {"sf:underlineColor", "sf:strikethruColor", "sf:outlineColor", "sf:textBackground", "sf:language",
                "sf:textShadow", "sf:paragraphFill", "sf:followingParagraphStyle", "sf:listStyle", "sf:tocStyle",
                "sf:paragraphStroke"}

# Highest number of each family in the style sheet.
FAMILY_MAX = {
    "sf:paragraphstyle": 55, "sf:layoutstyle": 14, "sf:vector-style": 12, "sf:cell-style": 8,
    "sf:graphic-style": 5, "sf:chart-series-style": 5, "sf:liststyle": 4, "sf:characterstyle": 0,
    "ls:workspace-style": 0, "sf:tabular-style": 0, "sf:connection-style": 0, "sf:chart-style": 0,
    "sf:pattern": 126, "sf:stroke": 126, "sf:gradient-stop": 73, "sf:angle-gradient": 36, "sf:stops": 36,
    "sf:list-label-geometry": 35, "sf:texture-fill": 29, "sf:list-label-typeinfo": 27, "sf:number-format": 17,
    "sf:mutable-array": 15, "sf:padding": 15, "NSBezierPath": 11, "sf:line-end": 11, "sf:shadow": 11,
    "sf:date-format": 8, "sf:duration-format": 8, "sf:vector3d": 6, "sf:external-text-wrap": 5,
    "sf:array": 3, "sf:core-image-filter-info": 1, "sf:core-image-filter-descriptor": 0, "sf:geometry": 0,
    "sf:set": 0,
}


class StyleSheet:
    def __init__(self):
        self.ids = Ids()
        self.array0 = None
        self.descriptor = None
        self.null_shadow = None

    # -- values
    def padding(self, v):
        return El("sf:padding", {"sf:bottom": v, "sf:left": v, "sf:right": v, "sf:top": v,
                                 "sfa:ID": self.ids.take("sf:padding")})

    def pattern(self, kind):
        return El("sf:pattern", {"sf:phase": "0", "sf:type": kind, "sfa:ID": self.ids.take("sf:pattern")},
                  [El("sf:pattern")])

    def stroke(self, width, kind, color=None):
        return El("sf:stroke", {"sf:cap": "butt", "sf:join": "miter", "sf:miter-limit": "4", "sf:width": width,
                                "sfa:ID": self.ids.take("sf:stroke")},
                  [self.pattern(kind), color or black()])

    def wrap(self, floating_type="directional", margin="0"):
        return El("sf:external-text-wrap", {
            "sf:alpha-threshold": "0", "sf:attachment-wrap-type": "aligned", "sf:direction": "both",
            "sf:floating-wrap-enabled": "true", "sf:floating-wrap-type": floating_type,
            "sf:inline-wrap-enabled": "false", "sf:margin": margin, "sf:wrap-style": "regular",
            "sfa:ID": self.ids.take("sf:external-text-wrap")})

    def mutable(self, items):
        return El("sf:mutable-array", {"sfa:ID": self.ids.take("sf:mutable-array")}, items)

    def array(self, items):
        return El("sf:array", {"sfa:ID": self.ids.take("sf:array")}, items)

    def drop_shadow(self, opacity, radius):
        if self.descriptor is None:
            self.descriptor = El("sf:core-image-filter-descriptor", {
                "sf:filterClassName": "SFIUDropShadow", "sfa:ID": self.ids.take("sf:core-image-filter-descriptor")})
            descriptor = self.descriptor
        else:
            descriptor = ref("sf:core-image-filter-descriptor", id_of(self.descriptor))
        overrides = El("sf:overrides", children=[
            P("sf:inputColor", black()), P("sf:inputAngle", num("90", "f", True)),
            P("sf:inputOpacity", num(opacity, "f", True)), P("sf:inputDistance", num("2", "f", True)),
            P("sf:inputRadius", num(radius, "f", True))])
        return El("sf:core-image-filter-info", {"filter_visibility": "false",
                                                "sfa:ID": self.ids.take("sf:core-image-filter-info")},
                  [descriptor, overrides])

    def label_geometries(self):
        return self.mutable([El("sf:list-label-geometry", {
            "sf:align": "left", "sf:offset": "0", "sf:scale": "1", "sf:scale-with-text": "true",
            "sfa:ID": self.ids.take("sf:list-label-geometry")}) for _ in range(9)])

    def none_types(self):
        return [El("sf:list-label-typeinfo", {"sf:type": "none", "sfa:ID": self.ids.take("sf:list-label-typeinfo")})
                for _ in range(9)]

    # -- styles
    def para(self, fixed, ident, parent, values=None, shadow_empty=False):
        values = values or {}

        def props():
            out = []
            for name in PARA_PROPS:
                if name in values:
                    v = values[name]
                    out.append(P(name, v() if callable(v) else v))
                elif name in OBJECT_PROPS and not (shadow_empty and name == "sf:textShadow"):
                    out.append(P(name, null()))
                else:
                    out.append(El(name))
            return out
        return style(self.ids, "sf:paragraphstyle", ident, fixed, props, parent)

    def chart_para(self, fixed, ident):
        return self.para(fixed, ident, "chart-paragraph-style-default",
                         {"sf:fontSize": num("13", "f"), "sf:alignment": num("2", "i")})

    def table_para(self, fixed, ident, bold_header=True):
        if bold_header:
            values = {"sf:fontName": string("Helvetica-Bold"), "sf:fontSize": num("10", "f"),
                      "sf:bold": num("1", "i"), "sf:alignment": num("4", "i")}
        else:
            values = {"sf:fontSize": num("10", "f"), "sf:alignment": num("4", "i")}
        return self.para(fixed, ident, "paragraph-style-default", values, shadow_empty=True)

    def drawable_list(self, fixed, ident, first):
        def props():
            indents = self.mutable([num("0", "f", True) for _ in range(9)])
            if first:
                self.array0 = self.array([num(str(18 * i), "d", True) for i in range(9)])
                label_indents = self.array0
            else:
                label_indents = ref("sf:array", id_of(self.array0))
            return [P("sf:listTextIndents", indents), P("sf:listLabelIndents", label_indents),
                    P("sf:listLabelTypes", self.mutable(self.none_types())),
                    P("sf:listLabelGeometries", self.label_geometries())]
        return style(self.ids, "sf:liststyle", ident, fixed, props, "list-style-default")

    def drawable_para(self, fixed, ident, list_fixed, list_ident, first_list=False):
        return self.para(fixed, ident, "paragraph-style-default", {
            "sf:fontSize": num("11", "f"),
            "sf:listStyle": lambda: self.drawable_list(list_fixed, list_ident, first_list),
            "sf:outlineStyleType": num("1", "i")}, shadow_empty=True)

    def cell_layout(self, fixed, ident, margin):
        return style(self.ids, "sf:layoutstyle", ident, fixed,
                     lambda: [P("sf:padding", self.padding(margin)), El("sf:verticalAlignment")],
                     "layout-style-default")

    def cell(self, fixed, ident, fill, wrap, layout, paragraph):
        def props():
            fmt = El("sf:number-format", {
                "sf:format-currency-code": "CNY", "sf:format-decimal-places": "0",
                "sf:format-fraction-accuracy": "-1", "sf:format-negative-style": "0",
                "sf:format-show-thousands-separator": "true", "sf:format-string": "#,##0.###;-#,##0.###",
                "sf:format-type": "0", "sf:format-use-accounting-style": "false",
                "sfa:ID": self.ids.take("sf:number-format")})
            return [P("sf:fill", fill()), P("sf:opacity", num("1", "f")),
                    P("sf:SFTCellTextWrapProperty", num(wrap, "i")),
                    P("sf:SFTCellStylePropertyLayoutStyle", layout()),
                    P("sf:SFTCellStylePropertyParagraphStyle", paragraph()),
                    P("sf:SFTCellStylePropertyNumberFormat", fmt),
                    P("sf:SFTCellStylePropertyDateTimeFormat",
                      El("sf:date-format", {"sf:fmt": "MMM d, y h:mm a", "sfa:ID": self.ids.take("sf:date-format")})),
                    P("sf:SFTCellStylePropertyDurationFormat",
                      El("sf:duration-format", {"sf:fmt": "hhh mmm sss",
                                                "sfa:ID": self.ids.take("sf:duration-format")})),
                    P("sf:SFTCellStylePropertyFormatType", num("255", "i")),
                    P("sf:SFTCellStylePropertyImplicitFormatType", num("255", "i"))]
        return style(self.ids, "sf:cell-style", ident, fixed, props)

    def vector(self, fixed, ident, width):
        return style(self.ids, "sf:vector-style", ident, fixed,
                     lambda: [P("sf:opacity", num("1", "f")), P("sf:SFTStrokeProperty", self.stroke(width, "solid"))])

    def build(self):
        x = self
        G1 = lambda: rgb("0.69019621610641479", "0.70196086168289185", "0.69803911447525024")
        G2 = lambda: rgb("0.83000355958938599", "0.82997870445251465", "0.82999277114868164")
        children = []
        add = children.append
        registry = {}

        def keep(el):
            registry[id_of(el)] = el
            return el

        def add_ref(kind, number):
            target = "%s-%d" % (kind, number)
            assert target in registry, target
            add(ref(kind, target))

        chart_titles = {15: "SFCChartTitleParagraphStyleProperty", 19: "SFCCategoryAxisTitleParagraphStyleProperty",
                        51: "SFCValueAxisTitleParagraphStyleProperty", 43: "SFCValueAxisY2TitleParagraphStyleProperty",
                        46: "SFCValueAxisParagraphStyleProperty", 50: "SFCValueAxisY2ParagraphStyleProperty",
                        55: "SFCCategoryAxisParagraphStyleProperty", 7: "SFCLegendParagraphStyleProperty",
                        1: "SFCTrendlineEquationParagraphStyleProperty",
                        42: "SFCTrendlineRSquaredParagraphStyleProperty"}
        kinds = ["Pie", "Bar", "Area", "Line", "Mixed"]
        series_ids = {0: [10, 9, 44, 45, 8], 1: [14, 13, 27, 28, 29], 2: [49, 48, 54, 53, 6],
                      3: [37, 38, 39, 40, 41], 4: [4, 3, 30, 31, 5], 5: [18, 17, 21, 20, 52]}
        nested_series = {44, 45, 27, 28, 29, 37, 38, 39, 40, 41, 30, 31, 52}
        series_para = {}
        for s, numbers in series_ids.items():
            for k, n in zip(kinds, numbers):
                series_para[n] = ("Series_%d_SFC%sSeriesValueParagraphStyleProperty" % (s, k), k)

        def top_para(n):
            if n == 0:
                return x.table_para(0, "tabular-default-footer-cell-paragraph-style-id")
            if n == 2:
                return x.drawable_para(2, "graphic-line-paragraph-style-default", 0,
                                       "graphic-line-list-style-default", first_list=True)
            if n == 11:
                return x.table_para(11, "tabular-default-header-row-cell-paragraph-style-id")
            if n == 12:
                return x.table_para(12, "tabular-default-header-col-cell-paragraph-style-id")
            if n == 22:
                return style(x.ids, "sf:paragraphstyle", "paragraph-style-default", 22,
                             lambda: [El(p) if p not in OBJECT_PROPS else P(p, null()) for p in PARA_PROPS],
                             extra={"sf:name": "Free Form"})
            if 23 <= n <= 26:
                return x.table_para(n, "tabular-default-grl-%d-cell-paragraph-style-id" % (n - 23))
            if n == 47:
                return x.para(47, "chart-paragraph-style-default", None,
                              {"sf:fontSize": num("13", "f"), "sf:alignment": num("2", "i")})
            if n in chart_titles:
                return x.chart_para(n, chart_titles[n])
            if n in series_para:
                return x.chart_para(n, series_para[n][0])
            raise AssertionError(n)

        def series(fixed, s):
            def props():
                out = [P("sf:opacity", num("1", "f"))]
                first, second = SERIES_COLORS[s]
                out.append(P("sf:SFC2DAreaFillProperty", x.gradient("4.7123889923095703", first, second, "1")))
                for k, n in zip(kinds, series_ids[s]):
                    name = "sf:SFC%sSeriesValueParagraphStyleProperty" % k
                    if n in nested_series:
                        out.append(P(name, keep(x.chart_para(n, series_para[n][0]))))
                    else:
                        out.append(P(name, ref("sf:paragraphstyle", "sf:paragraphstyle-%d" % n)))
                return out
            return style(x.ids, "sf:chart-series-style", "Series_%d" % s, fixed, props,
                         extra={"sf:name": "Series_%d" % s, "sf:seriesIndex": str(s)})

        for n in range(0, 15):
            if n == 2:
                el = top_para(2)
                keep(el)
                # the list style nested in it
                registry["sf:liststyle-0"] = True
                add(el)
            else:
                add(keep(top_para(n)))
        add(keep(style(x.ids, "sf:liststyle", "kSFTCellCommentListStyleID", 1, [], "list-style-default")))
        add(keep(style(x.ids, "sf:layoutstyle", "graphic-line-layout-style-default", 0, lambda: [
            P("sf:layoutParagraphStyle", ref("sf:paragraphstyle", "sf:paragraphstyle-2")),
            P("sf:padding", x.padding("4")), El("sf:columns"), El("sf:verticalAlignment")], "layout-style-default")))
        add(keep(x.cell_layout(1, "tabular-default-body-cell-layout-style-id", "0")))
        add(keep(style(x.ids, "sf:characterstyle", "character-style-null", 0, [], extra={"sf:name": "None"})))
        add(keep(x.cell(0, "tabular-default-header-row-cell-style-id", G1, "1",
                        lambda: keep(x.cell_layout(2, "tabular-default-header-row-cell-layout-style-id", "4")),
                        lambda: ref("sf:paragraphstyle", "sf:paragraphstyle-11"))))
        registry["sf:layoutstyle-2"] = True
        add(keep(x.cell(1, "tabular-default-footer-row-cell-style-id", lambda: null(), "1",
                        lambda: keep(x.cell_layout(3, "tabular-default-footer-cell-layout-style-id", "4")),
                        lambda: ref("sf:paragraphstyle", "sf:paragraphstyle-0"))))
        add(keep(style(x.ids, "ls:workspace-style", "workspace-style", 0, lambda: [
            P("sf:LSWorkspaceCanvasScaleProperty", num("1", "f")),
            P("sf:LSWorkspaceContentScaleProperty", num("0.80214721", "f")),
            P("sf:LSWorkspacePaginagedProperty", num("0", "i")),
            P("sf:LSWorkspacePageOrientationProperty", num("0", "i")),
            P("sf:LSWorkspaceTopMarginProperty", num("54", "f")),
            P("sf:LSWorkspaceLeftMarginProperty", num("36", "f")),
            P("sf:LSWorkspaceRightMarginProperty", num("36", "f")),
            P("sf:LSWorkspaceBottomMarginProperty", num("54", "f")),
            P("sf:LSWorkspacePageNumberOrientationProperty", num("0", "i")),
            P("sf:LSWorkspaceHeaderInsetProperty", num("20", "f")),
            P("sf:LSWorkspaceFooterInsetProperty", num("20", "f")),
            P("sf:LSWorkspaceUsePrinterMarginsProperty", num("0", "i")),
            P("sf:LSWorkspaceStartPageNumberProperty", num("1", "i")),
            P("sf:LSWorkspaceUseStartPageNumberProperty", num("0", "i"))], extra={"sf:name": "workspace-style"})))
        add(keep(top_para(15)))

        def textbox_layout():
            return keep(style(x.ids, "sf:layoutstyle", "graphic-textbox-layout-style-default", 4, lambda: [
                P("sf:layoutParagraphStyle", keep(x.drawable_para(16, "graphic-textbox-paragraph-style-default", 2,
                                                                  "graphic-textbox-list-style-default"))),
                P("sf:padding", x.padding("0")), El("sf:columns"), El("sf:verticalAlignment")],
                "layout-style-default"))

        def graphic(fixed, ident, props):
            return style(x.ids, "sf:graphic-style", ident, fixed, props)

        add(keep(graphic(0, "graphic-textbox-style-default", lambda: [
            P("sf:padding", x.padding("4")), El("sf:columns"), El("sf:verticalAlignment"), El("sf:verticalText"),
            P("sf:fill", null()), P("sf:stroke", x.stroke("1", "empty")), P("sf:opacity", num("1", "f")),
            P("sf:externalTextWrap", x.wrap()), P("sf:layoutStyle", textbox_layout()),
            P("sf:filters", x.mutable([]))])))
        registry["sf:liststyle-2"] = True
        for n in range(17, 27):
            add(keep(top_para(n)))
        add(keep(x.vector(0, "tabular-default-footer-border-vector-style-id", "0.34999999")))
        add(keep(series(0, 1)))
        add(keep(series(1, 4)))
        add(keep(x.vector(1, "tabular-default-header-border-vector-style-id", "0.34999999")))
        add(keep(style(x.ids, "sf:liststyle", "list-style-default", 3, lambda: [
            P("sf:listTextIndents", x.array([num(str(36 * i), "d", True) for i in range(9)])),
            P("sf:listLabelIndents", x.array([num("0", "d", True) for _ in range(9)])),
            P("sf:listLabelTypes", x.array(x.first_and_refs())),
            P("sf:listLabelGeometries", x.label_geometries())])))
        add_ref("sf:liststyle", 2)
        add(keep(style(x.ids, "sf:layoutstyle", "graphic-shape-layout-style-default", 5, lambda: [
            P("sf:layoutParagraphStyle", keep(x.para(32, "graphic-shape-paragraph-style-default",
                                                     "paragraph-style-default", {
                "sf:fontColor": rgb("1", "0.99997437000274658", "0.99999123811721802"),
                "sf:textShadow": lambda: El("sf:shadow", {
                    "sf:angle": "45", "sf:disabled": "false", "sf:offset": "1.8896551",
                    "sf:opacity": "0.31034482", "sf:radius": "2", "sfa:ID": x.ids.take("sf:shadow")}, [black()]),
                "sf:alignment": num("2", "i"),
                "sf:listStyle": lambda: keep(x.drawable_list(4, "graphic-shape-list-style-default", False))},
                shadow_empty=True))),
            P("sf:padding", x.padding("4")), El("sf:columns"), P("sf:verticalAlignment", num("1", "i"))],
            "layout-style-default")))
        add_ref("sf:paragraphstyle", 16)
        add(keep(style(x.ids, "sf:paragraphstyle", "kSFTCellCommentParagraphStyleID", 33, lambda: [
            P("sf:fontName", string("LucidaGrande")), P("sf:fontSize", num("11", "f")), El("sf:bold"),
            El("sf:italic"), El("sf:alignment"), P("sf:keepLinesTogether", num("1", "i")),
            P("sf:listStyle", ref("sf:liststyle", "sf:liststyle-1"))], "paragraph-style-default")))

        def table_style():
            def grl_cell(level):
                fixed = 4 + level
                para = (lambda: keep(x.table_para(35, "tabular-default-grl-4-cell-paragraph-style-id"))) \
                    if level == 4 else (lambda: ref("sf:paragraphstyle", "sf:paragraphstyle-%d" % (23 + level)))
                return keep(x.cell(fixed, "tabular-default-grl-%d-cell-style-id" % level, G1, "1",
                                   lambda: keep(x.cell_layout(7 + level,
                                                              "tabular-default-grl-%d-cell-layout-style-id" % level,
                                                              "4")), para))

            def props():
                out = [P("sf:fill", rgb("1", "1", "1")),
                       P("sf:externalTextWrap", x.wrap("neither", "12")),
                       P("sf:SFTTableBandedRowsProperty", num("1", "i")),
                       P("sf:SFTTableBandedCellFillProperty",
                         rgb("0.950003981590271", "0.94997555017471313", "0.94999170303344727")),
                       P("sf:SFTDefaultBodyCellStyleProperty", keep(x.cell(
                           2, "tabular-default-body-cell-style-id", lambda: null(), "0",
                           lambda: ref("sf:layoutstyle", "sf:layoutstyle-1"),
                           lambda: keep(x.table_para(34, "tabular-default-body-cell-paragraph-style-id", False))))),
                       P("sf:SFTDefaultHeaderRowCellStyleProperty", ref("sf:cell-style", "sf:cell-style-0")),
                       P("sf:SFTDefaultHeaderColumnCellStyleProperty", keep(x.cell(
                           3, "tabular-default-header-column-cell-style-id", G2, "1",
                           lambda: keep(x.cell_layout(6, "tabular-default-header-col-cell-layout-style-id", "4")),
                           lambda: ref("sf:paragraphstyle", "sf:paragraphstyle-12")))),
                       P("sf:SFTDefaultFooterRowCellStyleProperty", ref("sf:cell-style", "sf:cell-style-1"))]
                for level in range(5):
                    out.append(P("sf:SFTDefaultGroupingRow%dCellStyleProperty" % level, grl_cell(level)))
                vectors = [("HeaderBorder", None, 1), ("HeaderBody", "header-body", 2),
                           ("HeaderSeparator", "header-separator", 3), ("FooterBorder", None, 0),
                           ("FooterSeparator", "footer-separator", 4), ("FooterBody", "footer-body", 5),
                           ("Body", "body", 6), ("Border", "border", 7)]
                for prop, ident, n in vectors:
                    name = "sf:SFTDefault%sVectorStyleProperty" % prop
                    if ident is None:
                        out.append(P(name, ref("sf:vector-style", "sf:vector-style-%d" % n)))
                    else:
                        width = "0.75" if "separator" in ident else "0.34999999"
                        out.append(P(name, keep(x.vector(n, "tabular-default-%s-vector-style-id" % ident, width))))
                for level in range(5):
                    out.append(P("sf:SFTDefaultGroupingLevel%dVectorStyleProperty" % level,
                                 keep(x.vector(8 + level, "tabular-default-grl-%d-vector-style-id" % level, "0.75"))))
                out += [P("sf:SFTHeaderRowRepeatsProperty", num("0", "i")),
                        P("sf:SFTHeaderColumnRepeatsProperty", num("0", "i")),
                        P("sf:SFTTableNameStylePropertyLayoutStyle", keep(style(
                            x.ids, "sf:layoutstyle", "tabular-default-table-name-layout-style-id", 12, [],
                            "layout-style-default"))),
                        P("sf:SFTTableNameStylePropertyParagraphStyle", keep(x.para(
                            36, "tabular-default-table-name-paragraph-style-id", "paragraph-style-default",
                            {"sf:alignment": num("2", "i"), "sf:spaceAfter": num("6", "f")}, shadow_empty=True))),
                        P("sf:SFTAutoResizeProperty", num("1", "i"))]
                geometry = El("sf:geometry", {"sfa:ID": x.ids.take("sf:geometry")}, [
                    El("sf:naturalSize", {"sfa:h": "125", "sfa:w": "288"}),
                    El("sf:size", {"sfa:h": "125", "sfa:w": "288"}),
                    El("sf:position", {"sfa:x": "0", "sfa:y": "0"})])
                out += [P("sf:SFTDefaultGeometryProperty", geometry),
                        P("sf:SFTDefaultInlineGeometryProperty", ref("sf:geometry", id_of(geometry))),
                        P("sf:SFTDefaultRowCountProperty", num("5", "i")),
                        P("sf:SFTDefaultColumnCountProperty", num("5", "i")),
                        P("sf:SFTDefaultHeaderRowCountProperty", num("1", "i")),
                        P("sf:SFTDefaultHeaderColumnCountProperty", num("0", "i")),
                        P("sf:SFTDefaultFooterRowCountProperty", num("0", "i")),
                        P("sf:SFTDefaultTableNameIsDisplayedProperty", num("0", "i"))]
                return out
            return style(x.ids, "sf:tabular-style", "tabular-default-style-id", 0, props,
                         extra={"sf:name": "Default", "sf:tabular-style-name-internal": "default"})

        add(keep(table_style()))
        for n in range(9, 13):
            add_ref("sf:layoutstyle", n)
        add(keep(series(2, 3)))
        for n in (7, 8):
            add_ref("sf:layoutstyle", n)
        add_ref("sf:layoutstyle", 4)
        for n in (42, 43):
            add(keep(top_para(n)))
        add(keep(series(3, 0)))
        for n in (11, 12, 2, 5, 9, 10):
            add_ref("sf:vector-style", n)
        for n in (45, 44):
            add_ref("sf:paragraphstyle", n)
        for n in range(46, 50):
            add(keep(top_para(n)))
        for n in (32, 29, 34):
            add_ref("sf:paragraphstyle", n)
        add(keep(top_para(50)))
        for n in (38, 37):
            add_ref("sf:paragraphstyle", n)
        add(keep(top_para(51)))
        for n in (6, 8):
            add_ref("sf:vector-style", n)
        add(keep(graphic(1, "graphic-movie-style-default", lambda: [P("sf:opacity", num("1", "f"))])))
        add(keep(graphic(2, "graphic-shape-style-default", lambda: [
            P("sf:padding", x.padding("4")), El("sf:columns"), P("sf:verticalAlignment", num("1", "i")),
            El("sf:verticalText"), P("sf:fill", null()), P("sf:stroke", x.stroke("1", "empty")),
            P("sf:opacity", num("1", "f")), P("sf:externalTextWrap", x.wrap()),
            P("sf:layoutStyle", ref("sf:layoutstyle", "sf:layoutstyle-5")),
            P("sf:filters", x.mutable([x.drop_shadow("0.5", "3")]))])))
        add(keep(graphic(3, "graphic-image-style-default", lambda: [
            P("sf:fill", null()), P("sf:stroke", x.stroke("1", "empty")), P("sf:opacity", num("1", "f")),
            P("sf:externalTextWrap", x.wrap()), P("sf:layoutStyle", null()), P("sf:filters", x.mutable([]))])))
        for n in (4, 5, 7, 8, 2):
            add_ref("sf:cell-style", n)
        add(keep(style(x.ids, "sf:layoutstyle", "layout-style-default", 13, lambda: x.layout_default(null()))))
        add_ref("sf:vector-style", 7)
        add(keep(series(4, 5)))
        add(keep(style(x.ids, "sf:connection-style", "graphic-connection-line-style-default", 0, lambda: [
            P("sf:padding", x.padding("4")), P("sf:verticalAlignment", num("1", "i")), P("sf:fill", null()),
            P("sf:stroke", x.stroke("0.5", "solid")), P("sf:opacity", num("1", "f")),
            P("sf:externalTextWrap", x.wrap()), P("sf:layoutStyle", null()), P("sf:filters", x.mutable([])),
            P("sf:headOffset", num("0", "f")), P("sf:tailOffset", num("0", "f"))])))
        for n in (53, 54):
            add(keep(top_para(n)))
        for n in (35, 31, 30, 52, 40, 39):
            add_ref("sf:paragraphstyle", n)
        add(keep(top_para(55)))
        add(keep(style(x.ids, "sf:layoutstyle", "kSFTCellCommentLayoutStyleID", 14,
                       lambda: x.layout_default(ref("sf:paragraphstyle", "sf:paragraphstyle-33")),
                       "layout-style-default")))
        add_ref("sf:liststyle", 4)
        add(keep(series(5, 2)))
        add_ref("sf:layoutstyle", 3)
        add_ref("sf:cell-style", 3)

        def chart():
            out = [P("sf:opacity", num("1", "f")),
                   P("sf:SFCNumberOfDefinedSeriesStylesProperty", num("6", "i"))]
            for n, name in sorted(chart_titles.items()):
                out.append(P("sf:" + name, ref("sf:paragraphstyle", "sf:paragraphstyle-%d" % n)))
            order = {0: 3, 1: 0, 2: 5, 3: 2, 4: 1, 5: 4}
            for s in range(6):
                out.append(P("sf:Series_%d" % s, ref("sf:chart-series-style", "sf:chart-series-style-%d" % order[s])))
            return out
        add(keep(style(x.ids, "sf:chart-style", "chart-style-default", 0, chart)))
        add_ref("sf:cell-style", 6)
        for n in (3, 4):
            add_ref("sf:vector-style", n)
        for n in (28, 27, 41):
            add_ref("sf:paragraphstyle", n)
        add_ref("sf:layoutstyle", 2)
        add_ref("sf:layoutstyle", 6)
        add_ref("sf:liststyle", 0)
        add(keep(graphic(4, "graphic-line-style-default", lambda: [
            P("sf:padding", x.padding("4")), P("sf:verticalAlignment", num("1", "i")), P("sf:fill", null()),
            P("sf:stroke", x.stroke("0.5", "solid")), P("sf:opacity", num("1", "f")),
            P("sf:externalTextWrap", x.wrap()), P("sf:layoutStyle", ref("sf:layoutstyle", "sf:layoutstyle-0")),
            P("sf:filters", x.mutable([]))])))
        add(keep(graphic(5, "kSFTCellCommentStyleID", lambda: [
            P("sf:fill", x.gradient("1.5707963705062866",
                                    ("0.98418563604354858", "0.92395651340484619", "0.3821711540222168"),
                                    ("0.98508149385452271", "0.96862077713012695", "0.6747133731842041"),
                                    "0.95999999999999996")),
            P("sf:opacity", num("1", "f")), P("sf:layoutStyle", ref("sf:layoutstyle", "sf:layoutstyle-14")),
            P("sf:filters", x.mutable([x.drop_shadow("0.3", "2")]))])))
        add_ref("sf:paragraphstyle", 36)
        return El("sf:styles", children=children)

    def first_and_refs(self):
        first = El("sf:list-label-typeinfo", {"sf:type": "none", "sfa:ID": self.ids.take("sf:list-label-typeinfo")})
        return [first] + [ref("sf:list-label-typeinfo", id_of(first)) for _ in range(8)]

    def layout_default(self, paragraph):
        return [P("sf:layoutParagraphStyle", paragraph), El("sf:layoutMargins"), El("sf:padding"),
                El("sf:minimumHorizontalInset"), El("sf:columns"), El("sf:verticalAlignment"),
                P("sf:followingLayoutStyle", null()), El("sf:layoutContinuous"), El("sf:verticalText"),
                El("sf:shrinkTextToFit")]

    def gradient(self, angle, first, second, alpha):
        stops = El("sf:stops", {"sfa:ID": self.ids.take("sf:stops")})
        for fraction, colour in (("0", first), ("1", second)):
            stops.children.append(El("sf:gradient-stop", {
                "sf:fraction": fraction, "sf:inflection": "0.5", "sfa:ID": self.ids.take("sf:gradient-stop")},
                [rgb(colour[0], colour[1], colour[2], alpha)]))
        gradient = El("sf:angle-gradient", {"sf:angle": angle, "sf:opacity": "1", "sf:type": "linear",
                                            "sfa:ID": self.ids.take("sf:angle-gradient")})
        gradient.children.append(stops)
        return gradient


SERIES_COLORS = {
    0: (("0.26194232702255249", "0.57936900854110718", "0.97082167863845825"),
        ("0.041535887867212296", "0.30631634593009949", "0.70056921243667603")),
    1: (("0.37529423832893372", "0.71423977613449097", "0.19628405570983887"),
        ("0.06177782267332077", "0.47138708829879761", "0.12690891325473785")),
    2: (("0.97997671365737915", "0.86614638566970825", "0.13423044979572296"),
        ("0.68804067373275757", "0.54048824310302734", "0.085024215281009674")),
    3: (("0.91412395238876343", "0.50963497161865234", "0.085444629192352295"),
        ("0.83236551284790039", "0.33342772722244263", "0.061634745448827744")),
    4: (("0.96618127822875977", "0.19147142767906189", "0.068226806819438934"),
        ("0.7289850115776062", "0.069621145725250244", "0.037604380398988724")),
    5: (("0.45300370454788208", "0.26502186059951782", "0.63600260019302368"),
        ("0.38560310006141663", "0.16055946052074432", "0.53917843103408813")),
}


# ---- table prototypes -------------------------------------------------------------------------

# Per family: the first number of each of the six prototypes and the last of the sixth.
PROTO_RANGES = {
    "sf:cell-style": [19, 35, 49, 64, 78, 93, 108], "sf:layoutstyle": [26, 37, 48, 59, 70, 81, 91],
    "sf:paragraphstyle": [68, 79, 90, 101, 112, 123, 133], "sf:padding": [26, 28, 30, 32, 34, 36, 37],
    "sf:number-format": [19, 28, 37, 47, 56, 66, 77], "sf:date-format": [10, 11, 12, 13, 14, 15, 15],
    "sf:duration-format": [10, 14, 18, 22, 26, 30, 33], "sf:vector-style": [27, 45, 63, 81, 99, 117, 134],
    "sf:stroke": [140, 152, 164, 176, 188, 200, 211], "sf:pattern": [140, 152, 164, 176, 188, 200, 211],
    "sf:tabular-style": [2, 4, 6, 8, 10, 12, 13], "sf:external-text-wrap": [7, 8, 9, 10, 11, 12, 12],
    "sf:geometry": [3, 6, 9, 12, 15, 18, 20], "sf:characterstyle": [1, 2, 3, 4, 5, 6, 6],
    "sf:liststyle": [6, 7, 8, 9, 10, 11, 11], "sf:mutable-array": [19, 23, 27, 31, 35, 39, 42],
    "sf:list-label-typeinfo": [37, 46, 55, 64, 73, 82, 90], "sf:list-label-geometry": [45, 54, 63, 72, 81, 90, 98],
    "ls:tree-node": [0, 1, 2, 3, 4, 5, 5], "ls:tabular-prototype": [0, 1, 2, 3, 4, 5, 5],
    "ls:stylesheet": [1, 2, 3, 4, 5, 6, 6], "ls:tabular-info": [0, 1, 2, 3, 4, 5, 5],
    "sf:tabular-model": [1, 2, 3, 4, 5, 6, 6], "sf:grid": [1, 2, 3, 4, 5, 6, 6],
    "sf:datasource": [1, 2, 3, 4, 5, 6, 6], "sf:filterset": [0, 1, 2, 3, 4, 5, 5],
    "sf:filterspec": [0, 1, 2, 3, 4, 5, 5], "sf:sort": [0, 1, 2, 3, 4, 5, 5], "sf:sort-spec": [0, 1, 2, 3, 4, 5, 5],
    "sf:cell-comment-mapping": [0, 1, 2, 3, 4, 5, 5], "ls:thumbnail": [0, 1, 2, 3, 4, 5, 5],
    "sf:data": [1, 2, 3, 4, 5, 6, 6],
}

PROTOTYPES = [
    # name, w, h, x, y, model id, header rows, header cols, footer rows, column widths, row heights
    ("Headers", "360", "142.5", "1", "1", "93CB638A0B9224190023EECE00000000", 1, 1, 0, ["72"] * 5, ["14.25"] * 10),
    ("Basic", "288", "142.5", "2", "184.5", "93CB638E0B92241B0023EECE00000000", 1, 0, 0, ["72"] * 4, ["14.25"] * 10),
    ("Sums", "288", "159.5", "4", "371.25", "9C29EDBE0BA891C6002AAECF00000000", 1, 0, 1, ["72"] * 4,
     ["14.25"] * 9 + ["15.625"] * 2),
    ("Plain", "288", "128.25", "2", "569.125", "93CB63960B9224220023EECE00000000", 0, 0, 0, ["72"] * 4,
     ["14.25"] * 9),
    ("Checklist", "359.921875", "142.5", "2", "716.125", "93CB639A0B9224250023EECE00000000", 1, 0, 0,
     ["38.801865", "321.12"], ["14.25"] * 10),
    ("Sums Checklist", "359.921875", "159.5", "2", "876.125", "93CB639E0B9224280023EECE00000000", 1, 0, 1,
     ["38.801865", "252", "69.119995"], ["14.25"] * 9 + ["15.625"] * 2),
]

PROTO_PARA_PROPS = [p for p in PARA_PROPS if p not in ("sf:outlineLevel", "sf:outlineStyleType")]


class Prototypes:
    def __init__(self):
        self.ids = Ids({f: r[0] for f, r in PROTO_RANGES.items()})
        self.ids.next.update({"sf:shadow": 12, "sf:fo": 0, "sf:rn": 0, "sf:cf": 0, "sf:custom-cell-formats": 0,
                              "ls:tabular-prototypes": 0, "ls:tree-node-children": 0})
        self.null_shadow = None

    def check_block(self, k):
        """Every family that the prototypes number has reached the start of prototype k."""
        for family, r in PROTO_RANGES.items():
            expected = r[k] if k < 6 else r[6] + 1
            got = self.ids.next.get(family)
            assert got == expected, "%s: prototype %d starts at %s, not %s" % (family, k, got, expected)

    def num(self, v, kind):
        return num(v, kind)

    def para(self, ident, values, parent="paragraph-style-default", all_props=False):
        def props():
            if all_props:
                return [P(p, values.get(p)) if p in values else El(p) for p in PROTO_PARA_PROPS]
            out = [P("sf:fontName", values.get("sf:fontName")), P("sf:fontSize", values.get("sf:fontSize")),
                   El("sf:fontColor")]
            for p in ("sf:bold", "sf:alignment"):
                if p in values:
                    out.append(P(p, values[p]))
            return out
        return style(self.ids, "sf:paragraphstyle", ident, None, props, parent)

    def cell_para(self, ident, bold, alignment):
        values = {"sf:fontName": string("HelveticaNeue"), "sf:fontSize": num("10", "f")}
        if bold:
            values["sf:bold"] = num("1", "i")
        if alignment:
            values["sf:alignment"] = num(alignment, "i")
        return self.para(ident, values)

    def cell_layout(self, ident, paragraph):
        def props():
            if self.padding is None:
                self.padding = El("sf:padding", {"sf:bottom": "1", "sf:left": "1", "sf:right": "1", "sf:top": "1",
                                                 "sfa:ID": self.ids.take("sf:padding")})
                pad = self.padding
            else:
                pad = ref("sf:padding", id_of(self.padding))
            return [P("sf:layoutParagraphStyle", paragraph()), P("sf:padding", pad),
                    P("sf:minimumHorizontalInset", num("2", "f")), P("sf:followingLayoutStyle", null())]
        return style(self.ids, "sf:layoutstyle", ident, None, props, "layout-style-default")

    def number_format(self, places="0", separator="true", currency="USD"):
        return El("sf:number-format", {
            "sf:format-currency-code": currency, "sf:format-decimal-places": places,
            "sf:format-fraction-accuracy": "-1", "sf:format-negative-style": "0",
            "sf:format-show-thousands-separator": separator, "sf:format-string": "#,##0.###;-#,##0.###",
            "sf:format-type": "0", "sf:format-use-accounting-style": "false",
            "sfa:ID": self.ids.take("sf:number-format")})

    def cell(self, ident, fill, wrap, layout, paragraph_id):
        def props():
            layout_el = layout()
            if self.date is None:
                self.date = El("sf:date-format", {"sf:fmt": "M/d/yy h:mm a", "sfa:ID": self.ids.take("sf:date-format")})
                date = self.date
            else:
                date = ref("sf:date-format", id_of(self.date))
            if len(self.durations) < 4:
                duration = El("sf:duration-format", {"sf:fmt": "hhh mmm sss",
                                                     "sfa:ID": self.ids.take("sf:duration-format")})
                self.durations.append(duration)
            else:
                duration = ref("sf:duration-format", id_of(self.durations[len(self.durations) % 4]))
                self.durations.append(None)
            return [P("sf:fill", fill()), P("sf:opacity", num("1", "f")),
                    P("sf:SFTCellTextWrapProperty", num(wrap, "i")),
                    P("sf:SFTCellStylePropertyLayoutStyle", layout_el),
                    P("sf:SFTCellStylePropertyParagraphStyle", ref("sf:paragraphstyle", paragraph_id())),
                    P("sf:SFTCellStylePropertyNumberFormat", self.number_format()),
                    P("sf:SFTCellStylePropertyDateTimeFormat", date),
                    P("sf:SFTCellStylePropertyDurationFormat", duration),
                    P("sf:SFTCellStylePropertyFormatType", num("255", "i")),
                    P("sf:SFTCellStylePropertyImplicitFormatType", num("255", "i"))]
        return style(self.ids, "sf:cell-style", ident, None, props)

    def vector(self, ident, width, background, stroke_ref=None):
        def props():
            if stroke_ref is not None:
                stroke = ref("sf:stroke", stroke_ref)
            else:
                pattern = El("sf:pattern", {"sf:phase": "0", "sf:type": "solid", "sfa:ID": self.ids.take("sf:pattern")},
                             [El("sf:pattern")])
                stroke = El("sf:stroke", {"sf:cap": "butt", "sf:join": "miter", "sf:miter-limit": "4",
                                          "sf:width": width, "sfa:ID": self.ids.take("sf:stroke")},
                            [pattern, white("0.80392158031463623")])
                self.strokes[ident] = id_of(stroke)
            return [P("sf:opacity", num("1", "f")), P("sf:SFTStrokeProperty", stroke),
                    P("sf:SFTBackgroundProperty", num(background, "i"))]
        return style(self.ids, "sf:vector-style", ident, None, props)

    def styles(self, k):
        self.padding = None
        self.date = None
        self.durations = []
        self.strokes = {}
        light = lambda: white("0.90196079015731812")
        children = []
        named = {}

        def keep(n, el):
            named[n] = el
            return el

        def grl_cell(n, level):
            para_n, layout_n = n + 2, n + 1
            return keep(n, self.cell(
                "tabular-Basic-grl-%d-cell-style-id" % level, light, "1",
                lambda: keep(layout_n, self.cell_layout(
                    "tabular-Basic-grl-%d-cell-layout-style-id" % level,
                    lambda: keep(para_n, self.cell_para("tabular-Basic-grl-%d-cell-paragraph-style-id" % level,
                                                        False, "4")))),
                lambda: id_of(named[para_n])))

        children.append(grl_cell(1, 0))
        children.append(grl_cell(4, 2))
        children.append(grl_cell(7, 1))
        children.append(keep(10, self.vector("tabular-Basic-border-vector-style-id", "0.25", "1")))
        children.append(keep(11, self.vector("tabular-Basic-header-border-vector-style-id", "0.25", "1")))
        children.append(keep(12, self.vector("tabular-Basic-footer-border-vector-style-id", "0.25", "1",
                                             self.strokes["tabular-Basic-header-border-vector-style-id"])))
        children.append(keep(13, self.vector("tabular-Basic-grl-4-vector-style-id", "2", "0")))
        for n, level in ((14, 0), (15, 1), (16, 2), (17, 3)):
            children.append(keep(n, self.vector("tabular-Basic-grl-%d-vector-style-id" % level, "2", "0")))
        children.append(grl_cell(18, 4))
        children.append(grl_cell(21, 3))
        children.append(ref("sf:paragraphstyle", id_of(named[23])))
        children.append(ref("sf:paragraphstyle", id_of(named[3])))
        children.append(keep(24, self.cell_para("tabular-Basic-body-cell-paragraph-style-id", False, "4")))
        children.append(keep(25, style(self.ids, "sf:paragraphstyle", "paragraph-style-default", None,
                                       lambda: [El(p) for p in PROTO_PARA_PROPS], extra={"sf:name": "Free Form"})))
        children.append(keep(26, self.cell_para("tabular-Basic-header-row-cell-paragraph-style-id", True, "2")))
        children.append(keep(27, self.cell_para("tabular-Basic-header-col-cell-paragraph-style-id", True, None)))
        children.append(keep(28, self.vector("tabular-Basic-footer-separator-vector-style-id", "3", "0")))
        children.append(keep(29, self.vector("tabular-Basic-header-separator-vector-style-id", "0.25", "1")))
        children.append(keep(30, self.vector("tabular-Basic-body-vector-style-id", "0.25", "1")))

        def table_props():
            out = [P("sf:fill", white("1")), P("sf:shadow", self.shadow()), P("sf:opacity", num("1", "f")),
                   P("sf:externalTextWrap", El("sf:external-text-wrap", {
                       "sf:alpha-threshold": "0.5", "sf:attachment-wrap-type": "aligned", "sf:direction": "both",
                       "sf:floating-wrap-enabled": "true", "sf:floating-wrap-type": "directional",
                       "sf:inline-wrap-enabled": "false", "sf:margin": "12", "sf:wrap-style": "tight",
                       "sfa:ID": self.ids.take("sf:external-text-wrap")})),
                   P("sf:SFTTableBandedRowsProperty", num("0", "i")),
                   P("sf:SFTTableBandedCellFillProperty", white("0.96234941482543945")),
                   P("sf:SFTGroupingRowFillProperty",
                     rgb("0.729411780834198", "0.81568628549575806", "0.91372549533843994"))]
            out.append(P("sf:SFTDefaultBodyCellStyleProperty", keep(32, self.cell(
                "tabular-Basic-body-cell-style-id", null, "0",
                lambda: keep(33, self.cell_layout("tabular-Basic-body-cell-layout-style-id",
                                                  lambda: ref("sf:paragraphstyle", id_of(named[24])))),
                lambda: id_of(named[24])))))
            out.append(P("sf:SFTDefaultHeaderRowCellStyleProperty", keep(34, self.cell(
                "tabular-Basic-header-row-cell-style-id", light, "1",
                lambda: keep(35, self.cell_layout("tabular-Basic-header-row-cell-layout-style-id",
                                                  lambda: ref("sf:paragraphstyle", id_of(named[26])))),
                lambda: id_of(named[26])))))
            out.append(P("sf:SFTDefaultHeaderColumnCellStyleProperty", keep(36, self.cell(
                "tabular-Basic-header-column-cell-style-id", light, "1",
                lambda: keep(37, self.cell_layout("tabular-Basic-header-col-cell-layout-style-id",
                                                  lambda: ref("sf:paragraphstyle", id_of(named[27])))),
                lambda: id_of(named[27])))))
            out.append(P("sf:SFTDefaultFooterRowCellStyleProperty", keep(38, self.cell(
                "tabular-Basic-footer-row-cell-style-id", light, "1",
                lambda: keep(39, self.cell_layout("tabular-Basic-footer-cell-layout-style-id",
                                                  lambda: keep(40, self.cell_para(
                                                      "tabular-Basic-footer-cell-paragraph-style-id", True, "4")))),
                lambda: id_of(named[40])))))
            for level, n in zip(range(5), (1, 7, 4, 21, 18)):
                out.append(P("sf:SFTDefaultGroupingRow%dCellStyleProperty" % level, ref("sf:cell-style",
                                                                                         id_of(named[n]))))
            out += [P("sf:SFTDefaultHeaderBorderVectorStyleProperty", ref("sf:vector-style", id_of(named[11]))),
                    P("sf:SFTDefaultHeaderBodyVectorStyleProperty", keep(41, self.vector(
                        "tabular-Basic-header-body-vector-style-id", "0.25", "1"))),
                    P("sf:SFTDefaultHeaderSeparatorVectorStyleProperty", ref("sf:vector-style", id_of(named[29]))),
                    P("sf:SFTDefaultFooterBorderVectorStyleProperty", ref("sf:vector-style", id_of(named[12]))),
                    P("sf:SFTDefaultFooterSeparatorVectorStyleProperty", ref("sf:vector-style", id_of(named[28]))),
                    P("sf:SFTDefaultFooterBodyVectorStyleProperty", keep(42, self.vector(
                        "tabular-Basic-footer-body-vector-style-id", "0.25", "1"))),
                    P("sf:SFTDefaultBodyVectorStyleProperty", ref("sf:vector-style", id_of(named[30]))),
                    P("sf:SFTDefaultBorderVectorStyleProperty", ref("sf:vector-style", id_of(named[10])))]
            for level, n in zip(range(5), (14, 15, 16, 17, 13)):
                out.append(P("sf:SFTDefaultGroupingLevel%dVectorStyleProperty" % level,
                             ref("sf:vector-style", id_of(named[n]))))
            out += [P("sf:SFTHeaderRowRepeatsProperty", num("1", "i")),
                    P("sf:SFTHeaderColumnRepeatsProperty", num("1", "i"))]
            name_para = lambda: keep(44, self.para("tabular-Basic-table-name-paragraph-style-id", {
                "sf:fontName": string("HelveticaNeue"), "sf:bold": num("1", "i"), "sf:alignment": num("2", "i")},
                parent=None, all_props=True))
            out.append(P("sf:SFTTableNameStylePropertyLayoutStyle", keep(43, style(
                self.ids, "sf:layoutstyle", "tabular-Basic-table-name-layout-style-id", None, lambda: [
                    P("sf:layoutParagraphStyle", name_para()), El("sf:layoutMargins"),
                    P("sf:padding", El("sf:padding", {"sf:bottom": "2", "sf:left": "2", "sf:right": "2",
                                                      "sf:top": "2", "sfa:ID": self.ids.take("sf:padding")})),
                    P("sf:minimumHorizontalInset", num("2", "f")), El("sf:columns"), El("sf:verticalAlignment"),
                    P("sf:followingLayoutStyle", null()), El("sf:layoutContinuous"), El("sf:verticalText")]))))
            out.append(P("sf:SFTTableNameStylePropertyParagraphStyle", ref("sf:paragraphstyle", id_of(named[44]))))
            out.append(P("sf:SFTAutoResizeProperty", num("1", "i")))
            out.append(P("sf:SFTDefaultGeometryProperty", self.geometry("432.40017700195312", "159.5", "0", "0",
                                                                        locked=True)))
            out.append(P("sf:SFTDefaultInlineGeometryProperty", self.geometry("468", "60", "0", "0")))
            for name, value in (("Row", "11"), ("Column", "6"), ("HeaderRow", "1"), ("HeaderColumn", "1"),
                                ("FooterRow", "1")):
                out.append(P("sf:SFTDefault%sCountProperty" % name, num(value, "i")))
            out.append(P("sf:SFTDefaultTableNameIsDisplayedProperty", num("0", "i")))
            return out

        children.append(keep(31, style(self.ids, "sf:tabular-style", "tabular-Basic-style-id", None, table_props,
                                       extra={"sf:name": "Basic", "sf:tabular-style-name-internal": "Basic"})))
        for n in (44, 20, 6, 9):
            children.append(ref("sf:paragraphstyle", id_of(named[n])))
        children.append(keep(45, style(self.ids, "sf:characterstyle", "character-style-null", None, [],
                                       extra={"sf:name": "None"})))
        for kind, n in (("sf:cell-style", 34), ("sf:layoutstyle", 43), ("sf:layoutstyle", 19),
                        ("sf:layoutstyle", 22), ("sf:layoutstyle", 5), ("sf:layoutstyle", 8),
                        ("sf:paragraphstyle", 40), ("sf:cell-style", 38), ("sf:cell-style", 36)):
            children.append(ref(kind, id_of(named[n])))

        def list_props():
            return [P("sf:listTextIndents", self.mutable([num(str(36 * i), "d", True) for i in range(9)])),
                    P("sf:listLabelIndents", self.mutable([num("0", "d", True) for _ in range(9)])),
                    P("sf:listLabelTypes", self.mutable([El("sf:list-label-typeinfo", {
                        "sf:type": "none", "sfa:ID": self.ids.take("sf:list-label-typeinfo")}) for _ in range(9)])),
                    P("sf:listLabelGeometries", self.mutable([El("sf:list-label-geometry", {
                        "sf:align": "left", "sf:offset": "0", "sf:scale": "1", "sf:scale-with-text": "true",
                        "sfa:ID": self.ids.take("sf:list-label-geometry")}) for _ in range(9)]))]
        children.append(keep(46, style(self.ids, "sf:liststyle", "list-style-default", None, list_props,
                                       extra={"sf:name": "None"})))
        for kind, n in (("sf:layoutstyle", 2), ("sf:layoutstyle", 39), ("sf:vector-style", 42),
                        ("sf:vector-style", 41), ("sf:cell-style", 32), ("sf:layoutstyle", 33),
                        ("sf:layoutstyle", 37), ("sf:layoutstyle", 35)):
            children.append(ref(kind, id_of(named[n])))
        children.append(keep(47, style(self.ids, "sf:layoutstyle", "layout-style-default", None, lambda: [
            P("sf:layoutParagraphStyle", null()), El("sf:layoutMargins"), El("sf:padding"), El("sf:columns"),
            El("sf:verticalAlignment"), P("sf:followingLayoutStyle", null()), El("sf:layoutContinuous"),
            El("sf:verticalText")], extra={"sf:name": "Normal"})))
        assert len(children) == 47, len(children)
        return El("sf:styles", children=children), named

    def shadow(self):
        if self.null_shadow is None:
            self.null_shadow = El("sf:shadow", {"sf:is-null": "true", "sfa:ID": self.ids.take("sf:shadow")})
            return self.null_shadow
        return ref("sf:shadow", id_of(self.null_shadow))

    def mutable(self, items):
        return El("sf:mutable-array", {"sfa:ID": self.ids.take("sf:mutable-array")}, items)

    def geometry(self, w, h, x, y, locked=False):
        attrs = {"sfa:ID": self.ids.take("sf:geometry")}
        if locked:
            attrs["sf:sizesLocked"] = "true"
        return El("sf:geometry", attrs, [El("sf:naturalSize", {"sfa:h": h, "sfa:w": w}),
                                         El("sf:size", {"sfa:h": h, "sfa:w": w}),
                                         El("sf:position", {"sfa:x": x, "sfa:y": y})])

    def prototype(self, k, first_children):
        name, w, h, px, py, model_id, head_rows, head_cols, foot_rows, widths, heights = PROTOTYPES[k]
        self.check_block(k)
        node = El("ls:tree-node", {"sfa:ID": self.ids.take("ls:tree-node")})
        node.children.append(El("ls:tree-node-name", {"sfa:string": name}))
        proto = El("ls:tabular-prototype", {"sf:prototype-use-default-style": "true",
                                            "sfa:ID": self.ids.take("ls:tabular-prototype")})
        proto.children += [El("ls:prototype-core-name", {"sfa:string": name}),
                           El("ls:prototype-name", {"sfa:string": name})]
        sheet = El("ls:stylesheet", {"sfa:ID": self.ids.take("ls:stylesheet")})
        styles, named = self.styles(k)
        sheet.children.append(styles)

        # anonymous styles
        anon = El("sf:anon-styles")
        derived = {}

        def derive(kind, base_n, props=None):
            return El(kind, {"sf:parent-ident": named[base_n].attrs["sf:ident"], "sfa:ID": self.ids.take(kind)},
                      [El("sf:property-map", children=props or [])])

        table_children = []
        grl_cells = (1, 7, 4, 21, 18)
        grl_vectors = (14, 15, 16, 17, 13)
        nested = []
        for level, n in enumerate(grl_cells):
            el = derive("sf:cell-style", n)
            nested.append(el)
            table_children.append(P("sf:SFTDefaultGroupingRow%dCellStyleProperty" % level, el))
        for level, n in enumerate(grl_vectors):
            el = derive("sf:vector-style", n)
            nested.append(el)
            table_children.append(P("sf:SFTDefaultGroupingLevel%dVectorStyleProperty" % level, el))
        table_style = El("sf:tabular-style", {"sf:parent-ident": "tabular-Basic-style-id",
                                              "sfa:ID": self.ids.take("sf:tabular-style")},
                         [El("sf:property-map", children=table_children)])
        anon.children.append(table_style)
        for el in nested:
            anon.children.append(ref(el.name, id_of(el)))
        if name == "Headers":
            derived["row"] = derive("sf:cell-style", 34)
            derived["col"] = derive("sf:cell-style", 36)
        elif name == "Sums":
            derived["foot"] = derive("sf:cell-style", 38,
                                     [P("sf:SFTCellStylePropertyImplicitFormatType", num("256", "i"))])
        elif name in ("Checklist", "Sums Checklist"):
            derived["body"] = derive("sf:cell-style", 32, [
                P("sf:SFTCellStylePropertyNumberFormat", self.number_format("2", "false")),
                P("sf:SFTCellStylePropertyFormatType", num("263", "i"))])
            if name == "Sums Checklist":
                derived["foot"] = derive("sf:cell-style", 38, [
                    P("sf:SFTCellStylePropertyNumberFormat", self.number_format("0", "false")),
                    P("sf:SFTCellStylePropertyImplicitFormatType", num("256", "i"))])
        for key in ("row", "col", "body", "foot"):
            if key in derived:
                anon.children.append(derived[key])
        sheet.children.append(anon)
        proto.children.append(sheet)

        # the table
        info = El("ls:tabular-info", {"sfa:ID": self.ids.take("ls:tabular-info")})
        info.children.append(self.geometry(w, h, px, py, locked=True))
        info.children.append(El("sf:style", children=[ref("sf:tabular-style", id_of(table_style))]))
        ncols, nrows = len(widths), len(heights)
        model = El("sf:tabular-model", {
            "sf:grouping-enabled": "false", "sf:header-columns-frozen": "false", "sf:header-rows-frozen": "false",
            "sf:id": model_id, "sf:name": "Unnamed Table", "sf:name-is-visible": "false",
            "sf:num-footer-rows": str(foot_rows), "sf:num-header-columns": str(head_cols),
            "sf:num-header-rows": str(head_rows), "sfa:ID": self.ids.take("sf:tabular-model")})
        model.children.append(ref("sf:tabular-style", id_of(table_style)))
        grid = El("sf:grid", {"sf:hiddennumcols": "0", "sf:hiddennumrows": "0", "sf:ncc": "false",
                              "sf:numcols": str(ncols), "sf:numrows": str(nrows), "sfa:ID": self.ids.take("sf:grid")})
        grid.children.append(El("sf:columns", {"sf:count": str(ncols)}, [
            El("sf:grid-column", {"sf:fitting-width": "0", "sf:preferred-width": "0", "sf:width": v})
            for v in widths]))
        grid.children.append(El("sf:vertical-gridline-styles", {"sf:array-size": "0"}))
        grid.children.append(El("sf:rows", {"sf:count": str(nrows)}, [
            El("sf:grid-row", {"sf:fitting-height": "0", "sf:height": v}) for v in heights]))
        grid.children.append(El("sf:horizontal-gridline-styles", {"sf:array-size": "0"}))
        grid.children.append(El("sf:datasource", {"sfa:ID": self.ids.take("sf:datasource")},
                                self.cells(name, derived, model_id)))
        model.children.append(grid)
        checklist = name == "Checklist"
        filterset = El("sf:filterset", {"sf:enabled": "false", "sf:spec-count": "1", "sf:type": "0",
                                        "sfa:ID": self.ids.take("sf:filterset")}, [
            El("sf:filterspec", {"sf:filter-col": "0" if checklist else "65535", "sf:key1": "", "sf:keyscale": "0",
                                 "sf:predicate": "1", "sfa:ID": self.ids.take("sf:filterspec")})])
        sort = El("sf:sort", {"sfa:ID": self.ids.take("sf:sort")}, [
            El("sf:sort-spec", {"sf:sort-col": "1" if checklist else "0", "sf:sort-order": "true",
                                "sfa:ID": self.ids.take("sf:sort-spec")})])
        model.children += [filterset, sort,
                           El("sf:cell-comment-mapping", {"sfa:ID": self.ids.take("sf:cell-comment-mapping")})]
        info.children.append(model)
        proto.children.append(info)
        thumb_name = "proto-thumbail-%s" % name
        path_name = thumb_name + ("-1" if name in ("Checklist", "Sums Checklist") else "")
        proto.children.append(El("ls:thumbnail", {"sfa:ID": self.ids.take("ls:thumbnail")}, [
            El("sf:size", {"sfa:h": "32", "sfa:w": "32"}),
            El("sf:data", {"sf:displayname": "thumbs/%s.tiff" % thumb_name, "sf:path":
                           "Templates/Shared/%s.tiff" % path_name, "sf:resource-type": "1",
                           "sf:size": "3534" if "Checklist" in name else "4098",
                           "sfa:ID": self.ids.take("sf:data")})]))
        node.children.append(El("ls:tree-node-object", children=[proto]))
        node.children.append(first_children)
        return node

    def cells(self, name, derived, model_id):
        out = []
        if name == "Headers":
            row = id_of(derived["row"])
            col = id_of(derived["col"])
            out.append(El("sf:g", {"sf:ct": "0", "sf:s": row}))
            out += [El("sf:g", {"sf:s": row}) for _ in range(4)]
            out.append(El("sf:g", {"sf:ct": "252", "sf:s": col}))
            out += [El("sf:g", {"sf:ct": "256", "sf:s": col}) for _ in range(8)]
        elif name == "Sums":
            foot = id_of(derived["foot"])
            cf = None
            for c in range(4):
                if cf is None:
                    cf = El("sf:cf", {"sf:implicit-format-type": "-1", "sfa:ID": self.ids.take("sf:cf")},
                            [self.number_format("0", "true")])
                    cf_el = cf
                else:
                    cf_el = ref("sf:cf", id_of(cf))
                attrs = {"sf:s": foot}
                if c == 0:
                    attrs["sf:ct"] = "2560"
                out.append(El("sf:f", attrs, [
                    El("sf:fo", {"sf:fs": "=SUM(%s)" % "ABCD"[c], "sf:hc": str(2560 + c), "sf:ht": model_id,
                                 "sfa:ID": self.ids.take("sf:fo")}),
                    El("sf:r", children=[El("sf:rn", {"sf:f": "0", "sf:s": foot, "sfa:ID": self.ids.take("sf:rn")},
                                            [cf_el])])]))
        elif name in ("Checklist", "Sums Checklist"):
            body = id_of(derived["body"])
            out += [El("sf:cb", {"sf:ct": "256", "sf:f": "0", "sf:s": body}) for _ in range(9)]
            if name == "Sums Checklist":
                foot = id_of(derived["foot"])
                cf = El("sf:cf", {"sf:implicit-format-type": "-1", "sfa:ID": self.ids.take("sf:cf")},
                        [self.number_format("0", "false")])
                out.append(El("sf:f", {"sf:ct": "258", "sf:s": foot}, [
                    El("sf:fo", {"sf:fs": "=SUMIF(A,TRUE,C)", "sf:hc": "16842495", "sfa:ID": self.ids.take("sf:fo")}),
                    El("sf:r", children=[El("sf:rn", {"sf:f": "0", "sf:s": foot, "sfa:ID": self.ids.take("sf:rn")},
                                            [cf])])]))
        return out

    def build(self):
        library = El("ls:tabular-prototypes", {"sfa:ID": self.ids.take("ls:tabular-prototypes")})
        nodes = El("ls:tree-node-children", {"sfa:ID": self.ids.take("ls:tree-node-children")})
        library.children.append(nodes)
        shared = None
        for k in range(6):
            if shared is None:
                shared = El("ls:tree-node-children", {"sfa:ID": "ls:tree-node-children-1"})
                self.ids.take("ls:tree-node-children", 1)
                children = shared
            else:
                children = ref("ls:tree-node-children", id_of(shared))
            nodes.children.append(self.prototype(k, children))
        self.check_block(6)
        info = El("ls:doc-info", children=[
            El("ls:LSFormattingPrinterIDProperty", children=[string("Generic Printer")]),
            El("ls:LSFormattingPaperIDProperty", children=[string("iso-a4")])])
        formats = El("sf:custom-cell-formats", {"sfa:ID": self.ids.take("sf:custom-cell-formats")})
        return [library, info, formats]


def write(path, elements):
    lines = []
    for el in elements:
        el.lines(lines)
    text = "\n".join(lines) + "\n"
    text.encode("ascii")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resource", "NumbersRes")
    os.makedirs(root, exist_ok=True)
    sheet = StyleSheet()
    styles = sheet.build()
    assert len(styles.children) == 115, len(styles.children)
    for family, numbers in sheet.ids.used.items():
        assert max(numbers) <= FAMILY_MAX[family], (family, max(numbers))
        assert len(set(numbers)) == len(numbers), family
    write(os.path.join(root, "DefaultStyles.xml"), [styles])
    protos = Prototypes()
    write(os.path.join(root, "TablePrototypes.xml"), protos.build())
    return 0


if __name__ == "__main__":
    sys.exit(main())
