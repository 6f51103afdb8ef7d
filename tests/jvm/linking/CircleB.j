.class public k/CircleB
.super k/CircleA
