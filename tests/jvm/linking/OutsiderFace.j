.class public q/OutsiderFace
.super java/lang/Object
.implements k/SecretFace
