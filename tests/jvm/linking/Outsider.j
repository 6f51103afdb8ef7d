.class public q/Outsider
.super k/Secret
