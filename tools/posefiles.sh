#!/usr/bin/env bash
# The model pose files that tools/identical.sh and bench/peakheap.sh convert with (-PC), sourced by both:
#
#   makeposes <folder>    writes <folder>/poses-pmx and <folder>/poses-vrm, each with srcpose.ini and trgpose.ini
#
# Model pose files: a PMX model with its arms lowered by the angle given (the right side mirrors the left),
# with the trunk's and the IK bones' points; a VRM model's points at its own scale (1/13.5), without the
# thumb 0 and the twist axes.
posefile() {  # type, arm angle, scale, what to leave out (a pattern of keys)
    awk -v type="$1" -v down="$2" -v k="$3" -v skip="${4:-^$}" 'BEGIN {
        n = split("SL 0.4 15.6 0.3 0|UA 1.5 15.4 0.4 0|LA 4.7 15.4 0.3 1|W 7.3 15.4 0.45 1|HT 8.6 15.35 0.45 1|" \
                  "TP 7.55 15.3 0.15 1|TI 7.85 15.2 -0.1 1|TD 8.15 15.15 -0.3 1|TT 8.4 15.1 -0.45 1|" \
                  "IP 8.05 15.4 0.2 1|II 8.5 15.38 0.17 1|ID 8.8 15.35 0.15 1|IT 9.02 15.31 0.15 1|" \
                  "MP 8.0 15.4 0.37 1|MI 8.48 15.38 0.36 1|MD 8.8 15.35 0.35 1|MT 9.04 15.31 0.35 1|" \
                  "RP 7.95 15.4 0.55 1|RI 8.38 15.38 0.55 1|RD 8.68 15.35 0.55 1|RT 8.9 15.31 0.55 1|" \
                  "LP 7.9 15.4 0.72 1|LI 8.25 15.38 0.73 1|LD 8.5 15.35 0.74 1|LT 8.68 15.31 0.75 1|" \
                  "UL 0.9 10.2 0.1 0|LL 1.0 5.9 -0.05 0|F 1.0 1.7 0.25 0|FT 1.0 0.7 -1.35 0|" \
                  "LK 1.0 1.7 0.25 0|LKP 1.0 0.0 0.25 0|AK 7.3 15.4 0.45 1", pts, "|")
        a = -down * 3.14159265358979 / 180; c = cos(a); s = sin(a)
        printf "Model=\"%s model\"\r\nType=%s\r\n", type, type
        for (side = 0; side < 2; ++side) {
            for (i = 1; i <= n; ++i) {
                split(pts[i], p, " ")
                key = (side ? "R" : "L") p[1]
                if (key ~ skip) continue
                x = p[2]; y = p[3]
                if (p[5] == 1) { dx = x - 1.5; dy = y - 15.4; x = 1.5 + dx * c - dy * s; y = 15.4 + dx * s + dy * c }
                printf "%s= %.6f %.6f %.6f\r\n", key, (side ? -x : x) * k, y * k, p[4] * k
            }
        }
        m = split("MTH 0 0 0|CTR 0 8.4 0|GRV 0 8.6 0|WST 0 9.8 0.1|LB1 0 10.9 0.1|UB1 0 11.2 0.1|" \
                  "UB2 0 12.6 0.1|UB3 0 14.0 0.1|NEK 0 16.1 0.1|HED 0 17.2 0.1", tr, "|")
        for (i = 1; i <= m; ++i) { split(tr[i], p, " "); printf "%s= %.6f %.6f %.6f\r\n", p[1], p[2] * k, p[3] * k, p[4] * k }
    }'
}
makeposes() {  # folder
    mkdir -p "$1/poses-pmx" "$1/poses-vrm"
    posefile PMX 0 1 >"$1/poses-pmx/srcpose.ini"
    posefile PMX 30 1 "^LTP$" >"$1/poses-pmx/trgpose.ini"
    posefile VRM 0 0.0740741 "TP$" >"$1/poses-vrm/srcpose.ini"
    posefile PMX 25 1 >"$1/poses-vrm/trgpose.ini"
}
