.class public k/Itself
.super k/Itself
