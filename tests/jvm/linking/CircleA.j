.class public k/CircleA
.super k/CircleB
